/*
 * Keeps a text size and an ordered list of face names, and moves them to and from text, a stream,
 * the registry and configuration nodes. m_combined holds the same data as one string, size, count
 * and faces each ended by a line feed, and serves both comparison and GetEmbeddingString. Whatever
 * changes m_size or m_faces must therefore finish with Rebuild, or copy m_combined along with
 * them. The loaders clear the faces first, so a failed load does not leave the old list behind.
 */
#include "tavrel/FontDescriptor.h"

#include <charconv>

#include "TavrelStrings.h"
#include "ostrel/Interfaces.h"
#include "ostrel/String.h"
#include "platform/Crt.h"
#include "tavrel/ChainedException.h"
#include "tavrel/FontSignature.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/Stream.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(CFontDescriptor, CObject)

namespace {

constexpr int kDefaultSize = 12;
constexpr const char* kDefaultFace = "Arial";

// Reads the number at the start of text[from, end) as the run-time library's wide atoi
// does.
int NumberAt(const StringW& text, int from) {
    // Parsing stops at the first character that is not part of the number, so the line feed ends
    // it; text without a number gives 0.
    return _wtoi(static_cast<const WCHAR*>(text) + from);
}

CString Narrow(const StringW& text, int from, int count) {
    // The temporary from Mid lives until the end of this statement, long enough for the CString to
    // be built from its characters.
    return CString(static_cast<const WCHAR*>(text.Mid(from, count)));
}

// The configuration-node key prefix: "<prefix>-", or nothing.
zelString KeyPrefix(const char* prefix) {
    zelString keyPrefix;
    if (prefix && *prefix)
        keyPrefix.Printf("%s-", prefix);
    return keyPrefix;
}

} // namespace

CFontDescriptor::CFontDescriptor() : m_size(0) {
    // Gives the empty descriptor its text form, "0\n0\n", so it can be compared at once.
    Rebuild();
}

CFontDescriptor::CFontDescriptor(const CFontDescriptor& other)
    : CObject(), m_size(other.m_size), m_faces(other.m_faces), m_combined(other.m_combined) {}

// Reads the form that Rebuild writes: "20\n2\nA\nB\n" gives size 20 and faces A and B. If a line
// feed is missing, the size falls back to kDefaultSize and the default face is added.
CFontDescriptor::CFontDescriptor(const WCHAR* embedding) : m_size(0) {
    StringW text(embedding);
    int lineEnd = text.Find(u'\n');
    if (lineEnd < 0) {
        m_size = kDefaultSize;
        m_faces.Add(kDefaultFace);
        Rebuild();
        return;
    }
    m_size = NumberAt(text, 0);
    int at = lineEnd + 1;
    lineEnd = text.Find(u'\n', at);
    if (lineEnd < 0) {
        m_size = kDefaultSize;
        m_faces.Add(kDefaultFace);
        Rebuild();
        return;
    }
    int count = NumberAt(text, at);
    at = lineEnd + 1;
    // Each face needs a line feed of its own, so the text bounds the loop.
    for (int i = 0; i < count; ++i) {
        lineEnd = text.Find(u'\n', at);
        if (lineEnd < 0) {
            // Faces read before the break are kept: "20\n2\nA\n" ends as size 12 with A followed
            // by the default face.
            m_size = kDefaultSize;
            m_faces.Add(kDefaultFace);
            break;
        }
        m_faces.Add(Narrow(text, at, lineEnd - at));
        at = lineEnd + 1;
    }
    Rebuild();
}

CFontDescriptor::~CFontDescriptor() = default;

CFontDescriptor& CFontDescriptor::operator=(const CFontDescriptor& other) {
    if (this != &other) {
        m_size = other.m_size;
        m_faces.Copy(other.m_faces);
        // The cached text is copied with the data it describes, so no Rebuild is needed.
        m_combined = other.m_combined;
    }
    return *this;
}

// More lenient than the constructor: no defaults are put in, and a missing face becomes an empty
// one. "20\n2\nA\n" gives size 20 with A and an empty name.
CFontDescriptor& CFontDescriptor::operator=(const WCHAR* embedding) {
    StringW text(embedding);
    m_faces.RemoveAll();
    int at = 0;
    auto cut = [&]() {
        // Without a further line feed `at` stays where it is, so the next number is read from the
        // same place.
        int lineEnd = text.Find(u'\n', at);
        if (lineEnd >= 0)
            at = lineEnd + 1;
    };
    m_size = NumberAt(text, at);
    cut();
    int count = NumberAt(text, at);
    cut();
    // Without a line feed nothing bounds the count: a number like "999999999" would ask
    // for that many empty faces.
    if (count > kMaxEmbeddedFaces)
        count = kMaxEmbeddedFaces;
    for (int i = 0; i < count; ++i) {
        int lineEnd = text.Find(u'\n', at);
        if (lineEnd < 0) {
            m_faces.Add(CString());
            continue;
        }
        m_faces.Add(Narrow(text, at, lineEnd - at));
        at = lineEnd + 1;
    }
    Rebuild();
    return *this;
}

int CFontDescriptor::operator==(const CFontDescriptor& other) const {
    // Compares the cached text with case ignored, so size, count, names and their order all take
    // part. IsSameAs is the stricter test, since it compares the names exactly.
    return _mbsicmp(reinterpret_cast<const unsigned char*>(static_cast<const char*>(m_combined)),
                    reinterpret_cast<const unsigned char*>(
                        static_cast<const char*>(other.m_combined))) == 0;
}

int CFontDescriptor::operator!=(const CFontDescriptor& other) const {
    return !(*this == other);
}

bool CFontDescriptor::IsSameAs(const CFontDescriptor& other) const {
    if (m_size != other.m_size || m_faces.GetSize() != other.m_faces.GetSize())
        return false;
    for (INT_PTR i = 0; i < m_faces.GetSize(); ++i)
        if (m_faces[i].str() != other.m_faces[i].str())
            return false;
    return true;
}

StringW CFontDescriptor::GetEmbeddingString() const {
    return StringW(static_cast<const char*>(m_combined));
}

void CFontDescriptor::SetSize(int size) {
    m_size = size;
    Rebuild();
}

void CFontDescriptor::AddFont(const char* face) {
    m_faces.Add(face);
    Rebuild();
}

void CFontDescriptor::ReplaceFont(int index, const char* face) {
    // `index` counts from zero and must name a face already held.
    m_faces.SetAt(index, CString(face));
    Rebuild();
}

void CFontDescriptor::Empty() {
    m_faces.RemoveAll();
    m_size = 0;
    Rebuild();
}

void CFontDescriptor::Rebuild() {
    // "%d\n%d\n" written directly: a size changes for every section a prompt text takes.
    char head[32];
    // Twelve characters hold any 32-bit number, as the longest, -2147483648, takes eleven. Both
    // numbers with their line feeds need at most 24 of the 32 bytes. Size 12 with the one face A
    // gives "12\n1\nA\n".
    char* at = std::to_chars(head, head + 12, m_size).ptr;
    *at++ = '\n';
    at = std::to_chars(at, at + 12, static_cast<int>(m_faces.GetSize())).ptr;
    *at++ = '\n';
    m_combined = CString(head, static_cast<int>(at - head));
    for (const CString& face : m_faces) {
        m_combined += face;
        m_combined += '\n';
    }
}

void CFontDescriptor::WriteStream(CStream& stream) const {
    try {
        // The count goes before the size here, the reverse of the text form; ReadStream depends on
        // this order.
        stream.write_int32(static_cast<LONG>(m_faces.GetSize()));
        stream.write_int32(m_size);
        for (const CString& face : m_faces)
            stream.Write(static_cast<const char*>(face));
    } catch (CException* e) {
        ThrowChainedException(e, IDS_FONT_DESCRIPTOR_WRITE_FAILED);
    }
}

void CFontDescriptor::ReadStream(CStream& stream) {
    m_faces.RemoveAll();
    try {
        LONG count = 0;
        stream.read_int32(count);
        // A descriptor without faces is written with count 0 and reads back as such.
        if (count < 0)
            ThrowChainedException(nullptr, IDS_DATA_CORRUPT);
        LONG size = 0;
        stream.read_int32(size);
        m_size = size;
        // One face at a time: a count the stream cannot back fails at its end.
        for (LONG i = 0; i < count; ++i) {
            CString face;
            stream.Read(face);
            m_faces.Add(face);
        }
    } catch (CException* e) {
        // A partly read list is dropped and the text rebuilt before the exception goes on, so a
        // caller that catches it finds a consistent descriptor without faces.
        m_faces.RemoveAll();
        Rebuild();
        ThrowChainedException(e, IDS_FONT_DESCRIPTOR_READ_FAILED);
    }
    Rebuild();
}

void CFontDescriptor::SaveToRegistry(CRegistryKey& parent, const char* name) const {
    CRegistryKey key;
    key.Create(parent, name);
    key.SetValue("Size", m_size);
    // The count tells LoadFromRegistry how many "Font n" values to read, so values with higher
    // numbers are ignored. Numbering starts at 1.
    key.SetValue("Count", static_cast<int>(m_faces.GetSize()));
    CString valueName;
    for (INT_PTR i = 0; i < m_faces.GetSize(); ++i) {
        valueName.Format("Font %d", static_cast<int>(i + 1));
        key.SetValue(valueName, static_cast<const char*>(m_faces[i]));
    }
}

int CFontDescriptor::LoadFromRegistry(CRegistryKey& parent, const char* name) {
    // Done before the key is opened, so a missing key also leaves no faces, though the size stays
    // as it was.
    m_faces.RemoveAll();
    Rebuild();
    CRegistryKey key;
    if (!key.Open(parent, name, CRegistryKey::DefaultSAM))
        return FALSE;
    int size = 0;
    if (!key.GetValue("Size", size))
        return FALSE;
    // The size is stored before it is tested, so a saved 0 reaches the descriptor even though the
    // load then reports failure.
    SetSize(size);
    if (size == 0)
        return FALSE;
    int count = 0;
    if (!key.GetValue("Count", count) || count == 0)
        return FALSE;
    // Each face must be there, so a count beyond the key's values ends at the first gap.
    CString valueName;
    for (int i = 1; i <= count; ++i) {
        CString face;
        valueName.Format("Font %d", i);
        if (!key.GetValue(valueName, face)) {
            // A gap discards the faces found so far, but the size just loaded stays.
            m_faces.RemoveAll();
            Rebuild();
            return FALSE;
        }
        m_faces.Add(face);
    }
    Rebuild();
    return TRUE;
}

void CFontDescriptor::Save(IZELConfigNode* node, const char* prefix) const {
    if (!node)
        return;
    zelString keyPrefix = KeyPrefix(prefix);
    zelString key;
    key.Printf("%ssize", keyPrefix.c_str());
    // Widening through the signed type keeps the sign: -1 is stored as the 64-bit pattern of -1,
    // not as 4294967295.
    node->SetUInt64(key.c_str(), static_cast<std::uint64_t>(static_cast<std::int64_t>(m_size)));
    key.Printf("%scount", keyPrefix.c_str());
    node->SetUInt64(key.c_str(), static_cast<std::uint64_t>(m_faces.GetSize()));
    zelString text;
    for (INT_PTR i = 0; i < m_faces.GetSize(); ++i) {
        // With the prefix "ui" the keys are "ui-size", "ui-count", "ui-font-1" and so on; without
        // one they start at "size".
        key.Printf("%sfont-%u", keyPrefix.c_str(), static_cast<unsigned>(i + 1));
        text.Set(m_faces[i], -1);
        node->SetString(key.c_str(), text.c_str());
    }
}

bool CFontDescriptor::Load(IZELConfigNode* node, const char* prefix) {
    zelString keyPrefix = KeyPrefix(prefix);
    m_faces.RemoveAll();
    Rebuild();
    if (!node)
        return false;
    zelString key;
    key.Printf("%ssize", keyPrefix.c_str());
    std::int32_t size = 0;
    if (!node->GetInt32(key.c_str(), &size))
        return false;
    SetSize(size);
    if (size == 0)
        return false;
    key.Printf("%scount", keyPrefix.c_str());
    std::uint32_t count = 0;
    if (!node->GetUInt32(key.c_str(), &count) || count == 0)
        return false;
    zelString text;
    for (std::uint32_t i = 1; i <= count; ++i) {
        key.Printf("%sfont-%u", keyPrefix.c_str(), i);
        if (!node->GetString(key.c_str(), &text)) {
            // Unlike LoadFromRegistry, this keeps the faces read before the gap, so the text has
            // to be brought level with them.
            Rebuild();
            return false;
        }
        m_faces.Add(CString(text.c_str(), text.GetLength()));
    }
    Rebuild();
    return true;
}

// Picks the first face, in list order, whose signature covers the one wanted for the locale. The
// first face is also the fallback, and an empty list gives an empty string.
CString CFontDescriptor::GetFontForLocale(WORD locale) const {
    if (m_faces.GetSize() == 0)
        return CString();
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    CFontSignature wanted;
    manager->GetLocaleFontSignature(locale, wanted);
    for (const CString& face : m_faces) {
        CFontMapInfo* info = manager->GetFontMapInfo(face);
        // The search ends at a face the manager has no information for, even if a later face would
        // cover the locale.
        if (!info)
            return m_faces[0];
        CFontSignature signature;
        info->GetSignature(signature);
        if (signature.Covers(wanted))
            return face;
    }
    return m_faces[0];
}
