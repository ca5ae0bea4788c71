#pragma once

// CMCScriptProfile: a named multi-column layout kept in the configuration store as object
// type 4 ("Multicolumn script profile"), from which new scripts are made. The object's
// data: u32 version 256 (no other is read), then the layout's record.

#include "platform/Object.h"
#include "kolvane/Export.h"
#include "kolvane/MCLayout.h"
#include "kolvane/ResultCode.h"
#include "tavrel/StringW.h"

class CConfigStore;
class CFontReplaceSink;
class CMemoryStream;
class CStream;
class CWJPropertySheet;

inline constexpr int kMCScriptProfileObjectType = 4;

class KOLVANE_API CMCScriptProfile : public CObject {
    DECLARE_DYNAMIC(CMCScriptProfile)
public:
    // No name; the layout as its default constructor leaves it.
    CMCScriptProfile();
    ~CMCScriptProfile() override;

    // Names the profile and gives it the default layout.
    void InitNewProfile(const WCHAR* name);
    StringW GetName() const { return m_name; }
    // The profile's own layout, for editing.
    CMCLayout* GetMCLayout() { return &m_layout; }
    // The layout's pages, without a store or a modified flag.
    void AddPropertyPages(CWJPropertySheet& sheet);

    // The store's failure as it is; data that does not read gives code 6 naming the type
    // and the profile; a face that is not installed and that the sink (may be null) does
    // not replace gives code 19. The profile takes the name once the object is found.
    resultCode Load(CConfigStore* store, const WCHAR* name, CFontReplaceSink* fonts);
    // Replaces the stored object of the profile's name, or adds it (code 5 when one of
    // that name exists).
    resultCode Save(CConfigStore* store);
    resultCode Create(CConfigStore* store);

private:
    void WriteStream(CStream& stream);
    resultCode Store(CConfigStore* store, bool create);

    CMCLayout m_layout;
    StringW m_name;
};
