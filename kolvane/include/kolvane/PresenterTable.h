#pragma once

// CPresenterTable: the ordered presenters a script refers to by name, the default
// presenter's name, the table-wide locks and a version stamp that editors raise so that
// holders of copies notice a change. The table owns its presenters.
//
// Stream record (version 257; 256 is read too, without the stamp): u32 version, u32 locks,
// the default name as a wide string, u32 version stamp, i32 count, then each presenter's
// record.
//
// Stored also as configuration object type 16 ("Presenter Table Template"), as the blob
// value of a field, and as a configuration node: "locks", "default", "version" (1 when
// absent) and "presenter-count", with one child "presenter-<n>" per presenter from 1.

#include <memory>
#include <vector>

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/Presenter.h"
#include "kolvane/ResultCode.h"
#include "tavrel/StringW.h"

class CConfigStore;
class CFieldStore;
class CFontReplaceSink;
class CStream;
class CWJPropertySheet;
class CWnd;
class IZELConfigNode;

// A set bit fixes that attribute by presenter for the whole table.
enum ePresLockBits : DWORD {
    presLockBold = 0x01,
    presLockUnderline = 0x02,
    presLockItalic = 0x04,
    presLockInverse = 0x08,
    presLockColour = 0x10,
    presLockFont = 0x20,
    presLockReadRate = 0x40,
    presLockStandHeight = 0x80,
};

struct KOLVANE_API CPresLocks {
    DWORD m_bits = 0;
};

inline constexpr int kPresenterTableObjectType = 16;

class KOLVANE_API CPresenterTable : public CObject {
    DECLARE_DYNAMIC(CPresenterTable)
public:
    // Not valid, no presenters, locks 0, version stamp 1.
    CPresenterTable();
    // A source that is not valid gives an empty table that is not valid.
    CPresenterTable(const CPresenterTable& other);
    // Empties this table first; a valid source then gives its flag, default name, locks,
    // stamp and copies of its presenters, while one that is not valid leaves this table's
    // own flag, name, locks and stamp with no presenters. Assigning a table to itself
    // changes nothing.
    CPresenterTable& operator=(const CPresenterTable& other);
    ~CPresenterTable() override;

    int IsValid() const { return m_valid; }
    int GetCount() const { return static_cast<int>(m_presenters.size()); }
    const CPresLocks& GetLocks() const { return m_locks; }
    DWORD GetVersionStamp() const { return m_versionStamp; }
    StringW GetDefaultName() const { return m_defaultName; }
    void SetDefaultName(StringW name);
    void SetLocks(const CPresLocks& locks);
    void IncrementVersionStamp();

    // Empty for an index outside 0 to count - 1.
    StringW GetName(int index) const;
    // The first presenter whose name equals the given one without regard to case; failing
    // that, with useDefault, the default presenter found the same way; else null.
    CPresenter* GetPresenter(const WCHAR* name, int useDefault) const;
    // Runs the presenter chooser over the table with name preset; when it is accepted the
    // chosen name goes back into name and the answer is TRUE, else name is left.
    int SelectPresenter(StringW& name, CWnd* parent);
    // The lock settings page and the presenters page on the caller's sheet; they change
    // this table in place and set *modified (when given) to 1 when they change it. store
    // may be null (no profiles then).
    void AddPropertyPages(CWJPropertySheet& sheet, CConfigStore* store, int* modified,
                          int hideStandHeight);

    // One presenter made by CPresenter::CreateDefault, its name as the default, locks 0,
    // stamp 1, valid.
    void CreateDefault(int large, int readRate);
    // The table takes the presenter handed over (a null one is ignored).
    void AddPresenter(CPresenter* presenter);
    // Deletes the presenter at the index and puts the new one there. For an index outside
    // the table nothing changes and the presenter handed over is deleted.
    void ReplacePresenter(int index, CPresenter* presenter);
    // Deleting the default presenter (exact name) makes the first remaining one the
    // default. An index outside the table changes nothing.
    void DeletePresenter(int index);
    void ScaleAllPresenterFonts(int factor);

    // Each presenter in order; the first result that is neither 0 nor 159, else 0.
    resultCode ValidateData(CFontReplaceSink* sink, int& changed);

    // Reading empties the table and throws for a bad record, leaving it not valid with
    // the presenters read before the failure.
    void ReadStream(CStream& stream);
    void WriteStream(CStream& stream) const;

    // Reads the record in place from the field's blob. An absent field gives
    // CreateDefault and TRUE with create, else FALSE with the table untouched. A read
    // failure is thrown.
    int InitFromField(const CFieldStore& fields, int fieldId, int create, int large, int readRate);

    // Configuration object type 16 of that name: the store's result; a record that cannot
    // be read loads as code 6.
    resultCode Save(CConfigStore* store, const WCHAR* name) const;
    resultCode Create(CConfigStore* store, const WCHAR* name) const;
    resultCode Load(CConfigStore* store, const WCHAR* name);

    // Children are numbered without gaps: a presenter whose child cannot be created is
    // left out, and "presenter-count" counts those written.
    void Save(IZELConfigNode* node) const;
    bool Load(IZELConfigNode* node);

private:
    void Empty();
    resultCode Store(CConfigStore* store, const WCHAR* name, bool create) const;

    int m_valid;
    std::vector<std::unique_ptr<CPresenter>> m_presenters;
    StringW m_defaultName;
    CPresLocks m_locks;
    DWORD m_versionStamp;
};
