#pragma once

// CFontDescriptor: the font of a piece of text, a size and an ordered list of face names
// (the first is the main one), with its four stored forms: a stream record, the text form
// (the combined string, and its UTF-16 copy that script text carries in-band), a registry
// key and the values of a configuration node.
//
// Face names are 8-bit text in the ANSI code page. The combined string, "%d\n%d\n" of the
// size and the face count followed by each face and a line feed, is kept in step with
// every change.

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "tavrel/Export.h"
#include "tavrel/StringW.h"

class CStream;
class CRegistryKey;
class CWnd;
class IZELConfigNode;

class TAVREL_API CFontDescriptor : public CObject {
    DECLARE_DYNAMIC(CFontDescriptor)
public:
    // Assignment from the embedding string keeps at most this many faces.
    static constexpr int kMaxEmbeddedFaces = 1024;

    CFontDescriptor();
    CFontDescriptor(const CFontDescriptor& other);
    // Parses the embedding string; malformed text gives size 12 and the face "Arial"
    // (behind any faces read so far).
    CFontDescriptor(const WCHAR* embedding);
    ~CFontDescriptor() override;

    CFontDescriptor& operator=(const CFontDescriptor& other);
    // Reads the same layout without defaults: where a line feed is missing the text is
    // not cut, so the next number comes from the same text and a face is empty.
    CFontDescriptor& operator=(const WCHAR* embedding);

    // The combined strings compared without regard to case.
    int operator==(const CFontDescriptor& other) const;
    int operator!=(const CFontDescriptor& other) const;
    // Exactly the same size and faces, case counted.
    bool IsSameAs(const CFontDescriptor& other) const;

    int GetSize() const { return m_size; }
    int GetCount() const { return static_cast<int>(m_faces.GetSize()); }
    // 0 <= index < GetCount() is the caller's limit.
    CString GetFont(int index) const { return m_faces[index]; }
    CString GetCombinedString() const { return m_combined; }
    // The same, without a copy: valid while the descriptor lives unchanged.
    const CString& CombinedString() const { return m_combined; }
    StringW GetEmbeddingString() const;

    void SetSize(int size);
    void AddFont(const char* face);
    void ReplaceFont(int index, const char* face);
    void Empty();

    // Stream record: i32 face count, i32 size, then each face as a stream string. Reading
    // throws string 4148 around the cause (4147 for a negative count, or the stream's
    // own) and leaves no faces; a count of 0 reads as a descriptor without faces.
    // Writing throws string 4149 around the stream's exception.
    void WriteStream(CStream& stream) const;
    void ReadStream(CStream& stream);

    // Registry form: subkey `name` with "Size", "Count" and "Font 1" ... "Font n".
    // LoadFromRegistry gives FALSE when the key, the size or the count is missing or 0, or
    // a face is missing (then without faces).
    void SaveToRegistry(CRegistryKey& parent, const char* name) const;
    int LoadFromRegistry(CRegistryKey& parent, const char* name);

    // Configuration-node form: values "<prefix>-size", "<prefix>-count" and
    // "<prefix>-font-1" ... (without the "<prefix>-" for a null or empty prefix); face
    // names go byte for byte. Load gives false when the size or count is missing or 0, or
    // at the first missing face.
    void Save(IZELConfigNode* node, const char* prefix) const;
    bool Load(IZELConfigNode* node, const char* prefix);

    // Lets the user choose the faces and the size in a modal dialog over parent (one face:
    // the single-face dialog, which can go on to the list of faces; more: the list).
    // TRUE when the user confirmed and the descriptor now holds the choice; read-only
    // shows the choice without letting it change.
    int DoSelectFontDialog(CWnd* parent, int readOnly);

    // The first face whose signature covers the locale's; the first face when none does
    // or when a face is not installed; empty without faces.
    CString GetFontForLocale(WORD locale) const;

private:
    void Rebuild();

    int m_size;
    CStringArray m_faces;
    CString m_combined;
};
