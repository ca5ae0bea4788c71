#pragma once

// Every public header of libkolvane.so.

#include "kolvane/DataFieldTable.h"
#include "kolvane/Export.h"
#include "kolvane/ExportFilter.h"
#include "kolvane/FieldStore.h"
#include "kolvane/FieldStoreArray.h"
#include "kolvane/FieldStoreCache.h"
#include "kolvane/FieldWriteSink.h"
#include "kolvane/ImportFilter.h"
#include "kolvane/Registration.h"
#include "kolvane/ResultCode.h"
#include "kolvane/TextObject.h"
