#pragma once

// Every public header of libkolvane.so.

#include "kolvane/ConfigObjectBitmap.h"
#include "kolvane/DataFieldTable.h"
#include "kolvane/Export.h"
#include "kolvane/ExportFilter.h"
#include "kolvane/FieldStore.h"
#include "kolvane/FieldStoreArray.h"
#include "kolvane/FieldStoreCache.h"
#include "kolvane/FieldWriteSink.h"
#include "kolvane/FontReplaceSink.h"
#include "kolvane/ImportFilter.h"
#include "kolvane/Presenter.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/Profile.h"
#include "kolvane/Registration.h"
#include "kolvane/ResultCode.h"
#include "kolvane/TextObject.h"
