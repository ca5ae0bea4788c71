// The installed faces, found through fontconfig, and fonts opened with FreeType.
//
// A face name is installed as TrueType when it is a family of an sfnt font, or when the
// configuration binds it strongly (any binding but weak) to such a family: that is how a
// metric-compatible family stands in for the name a document asks for. Only names that
// substituting an installed family brings in are tried, so the candidates stay few.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "GdiObjects.h"
#include "platform/CodePage.h"
#include "platform/Crt.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"

namespace {

struct Face {
    std::string name;   // in the ANSI code page
    DWORD type = 0;     // TRUETYPE_FONTTYPE or RASTER_FONTTYPE
    std::string family; // the installed family (UTF-8) it opens
    int weight = FW_NORMAL;
};

struct Catalogue {
    FcConfig* config = nullptr; // a reference of our own
    std::vector<Face> faces;    // sorted by name
    // The linked faces found so far: by name, weight, slant and character.
    std::map<std::tuple<std::string, int, bool, char32_t>, gdi::FaceRecord*> linked;
    // The faces fonts were made with so far: by family, weight and slant.
    std::map<std::tuple<std::string, int, bool>, gdi::FaceRecord*> opened;
};

struct Setting {
    std::string path; // the layer's setting; empty: the environment or the system
    bool changed = true;
    std::unique_ptr<Catalogue> catalogue;
    // Counts the settings made: a catalogue built after a later one may hold other faces.
    // Read without the lock.
    std::atomic<unsigned> generation{0};
};

Setting& Fonts() {
    static Setting* setting = new Setting; // outlives every static destructor
    return *setting;
}

// At exit fontconfig's caches go, so a leak check sees only what the process lost.
struct FontsAtExit {
    ~FontsAtExit() {
        std::lock_guard<std::mutex> hold(gdi::Lock());
        Setting& setting = Fonts();
        if (setting.catalogue && setting.catalogue->config)
            FcConfigDestroy(setting.catalogue->config);
        setting.catalogue.reset();
        setting.changed = true;
        FcFini();
    }
} g_fontsAtExit;

// The name in the ANSI code page, or false when it cannot be held there exactly.
bool ToAnsi(const char* utf8, std::string& ansi) {
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (units <= 1)
        return false;
    std::u16string wide(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), units);
    BOOL lost = FALSE;
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, &lost);
    if (bytes <= 1 || lost)
        return false;
    ansi.assign(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), bytes, nullptr, &lost);
    ansi.resize(static_cast<size_t>(bytes - 1));
    return !lost && ansi.size() < static_cast<size_t>(LF_FACESIZE);
}

std::string FromAnsi(const char* ansi) {
    int units = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    if (units <= 1)
        return {};
    std::u16string wide(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), units);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(bytes > 0 ? bytes - 1 : 0));
    return utf8;
}

FcConfig* LoadConfig(const std::string& path) {
    if (path.empty())
        return FcConfigReference(nullptr);
    FcConfig* config = FcConfigCreate();
    if (!config)
        return nullptr;
    // A file that cannot be read leaves a configuration without fonts.
    if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcFalse))
        FcConfigBuildFonts(config);
    return config;
}

// The families that substitution puts in front of, or behind, the name.
std::vector<std::pair<std::string, FcValueBinding>> Substitute(FcConfig* config,
                                                               const std::string& family) {
    std::vector<std::pair<std::string, FcValueBinding>> result;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return result;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (FcConfigSubstitute(config, pattern, FcMatchPattern)) {
        FcValue value;
        FcValueBinding binding;
        for (int i = 0;
             FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
            if (value.type == FcTypeString)
                result.emplace_back(reinterpret_cast<const char*>(value.u.s), binding);
    }
    FcPatternDestroy(pattern);
    return result;
}

std::unique_ptr<Catalogue> BuildCatalogue(const std::string& path) {
    auto catalogue = std::make_unique<Catalogue>();
    catalogue->config = LoadConfig(path);
    if (!catalogue->config)
        return catalogue;

    // Every family of every font, by kind: sfnt outlines or bitmap fonts.
    std::set<std::string> outline;
    std::set<std::string> raster;
    FcPattern* any = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
    FcFontSet* fonts = any && objects ? FcFontList(catalogue->config, any, objects) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* format = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch)
            continue;
        std::string kind = reinterpret_cast<const char*>(format);
        std::set<std::string>* into = nullptr;
        if (kind == "TrueType" || kind == "CFF")
            into = &outline;
        else if (kind == "BDF" || kind == "PCF")
            into = &raster;
        if (!into)
            continue;
        FcChar8* family = nullptr;
        for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch;
             ++k)
            into->insert(reinterpret_cast<const char*>(family));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (any)
        FcPatternDestroy(any);

    std::map<std::string, Face> byName;
    auto add = [&](const std::string& name, DWORD type, const std::string& family) {
        Face face;
        if (!ToAnsi(name.c_str(), face.name) || byName.count(face.name))
            return;
        face.type = type;
        face.family = family;
        byName.emplace(face.name, face);
    };
    for (const auto& family : outline)
        add(family, TRUETYPE_FONTTYPE, family);

    std::set<std::string> candidates;
    for (const auto& family : outline)
        for (const auto& [name, binding] : Substitute(catalogue->config, family))
            if (!outline.count(name))
                candidates.insert(name);
    for (const auto& name : candidates)
        for (const auto& [family, binding] : Substitute(catalogue->config, name))
            if (binding != FcValueBindingWeak && outline.count(family)) {
                add(name, TRUETYPE_FONTTYPE, family);
                break;
            }

    for (const auto& family : raster)
        add(family, RASTER_FONTTYPE, family);

    for (auto& entry : byName)
        catalogue->faces.push_back(std::move(entry.second));
    return catalogue;
}

// Under the lock: the catalogue of the current setting.
Catalogue& Current() {
    Setting& setting = Fonts();
    if (setting.changed || !setting.catalogue) {
        std::string path = setting.path;
        if (path.empty())
            if (const char* value = std::getenv("RAVLIN_FONT_CONFIG"); value && *value)
                path = value;
        auto catalogue = BuildCatalogue(path);
        if (setting.catalogue && setting.catalogue->config)
            FcConfigDestroy(setting.catalogue->config);
        setting.catalogue = std::move(catalogue);
        setting.changed = false;
    }
    return *setting.catalogue;
}

// The platform's dialog faces are not installed here. Dialog templates were laid out on
// their metrics (at 8 points, base units of 6 by 13 pixels), and the face fontconfig puts in
// their place by default is wider and taller, which cuts labels short: they open a face
// installed with the layer whose letters are as wide and whose lines fit the 13-pixel row.
const char* DialogFaceStandIn(const char* name) {
    for (const char* dialogFace :
         {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif"})
        if (_stricmp(name, dialogFace) == 0)
            return "Liberation Sans";
    return nullptr;
}

const Face* FindFace(const Catalogue& catalogue, const char* name) {
    for (const auto& face : catalogue.faces)
        if (_stricmp(face.name.c_str(), name) == 0)
            return &face;
    return nullptr;
}

// The face that fontconfig picks for the family, weight and slant, from the face cache.
gdi::FaceRecord* OpenFace(FcConfig* config, const std::string& family, int weight, bool italic) {
    if (!config)
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : FW_NORMAL));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    gdi::FaceRecord* face = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        face = gdi::CachedFace(reinterpret_cast<const char*>(file), index);
    }
    if (match)
        FcPatternDestroy(match);
    return face;
}

} // namespace

void SetFontConfigurationFile(LPCSTR path) {
    std::lock_guard<std::mutex> hold(gdi::Lock());
    Setting& setting = Fonts();
    setting.path = path ? path : "";
    setting.changed = true;
    setting.generation.fetch_add(1, std::memory_order_release);
}

unsigned GetFontCatalogueGeneration() {
    return Fonts().generation.load(std::memory_order_acquire);
}

int EnumFontsA(HDC dc, LPCSTR face, FONTENUMPROCA proc, LPARAM data) {
    std::vector<Face> faces;
    {
        std::lock_guard<std::mutex> hold(gdi::Lock());
        if (!dc || !proc) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        for (const auto& entry : Current().faces)
            if (!face || _stricmp(entry.name.c_str(), face) == 0)
                faces.push_back(entry);
    }
    // The callback runs without the lock: it may create and select fonts itself.
    int answer = 0;
    for (const auto& entry : faces) {
        LOGFONTA logFont{};
        logFont.lfWeight = entry.weight;
        logFont.lfCharSet = ANSI_CHARSET;
        std::memcpy(logFont.lfFaceName, entry.name.c_str(), entry.name.size() + 1);
        TEXTMETRICA metrics{};
        metrics.tmWeight = entry.weight;
        metrics.tmCharSet = ANSI_CHARSET;
        answer = proc(&logFont, &metrics, entry.type, data);
        if (answer == 0)
            break;
    }
    return answer;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    std::lock_guard<std::mutex> hold(gdi::Lock());
    LOGFONTA logFont{};
    logFont.lfHeight = height;
    logFont.lfWidth = width;
    logFont.lfEscapement = escapement;
    logFont.lfOrientation = orientation;
    logFont.lfWeight = weight;
    logFont.lfItalic = static_cast<BYTE>(italic);
    logFont.lfUnderline = static_cast<BYTE>(underline);
    logFont.lfStrikeOut = static_cast<BYTE>(strikeOut);
    logFont.lfCharSet = static_cast<BYTE>(charSet);
    logFont.lfOutPrecision = static_cast<BYTE>(outPrecision);
    logFont.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    logFont.lfQuality = static_cast<BYTE>(quality);
    logFont.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    const char* name = face ? face : "";
    std::strncpy(logFont.lfFaceName, name, LF_FACESIZE - 1);

    if (DWORD error = gdi::TakeCreationFailure(GdiCreation::Font)) {
        SetLastError(error);
        return nullptr;
    }
    Catalogue& catalogue = Current();
    const Face* installed = FindFace(catalogue, logFont.lfFaceName);
    const char* standIn = installed ? nullptr : DialogFaceStandIn(logFont.lfFaceName);
    std::string family = installed ? installed->family
                         : standIn ? std::string(standIn)
                                   : FromAnsi(logFont.lfFaceName);
    const auto key = std::make_tuple(family, weight, italic != 0);
    gdi::FaceRecord* opened = nullptr;
    if (auto it = catalogue.opened.find(key); it != catalogue.opened.end()) {
        opened = it->second;
    } else {
        opened = OpenFace(catalogue.config, family, weight, italic != 0);
        if (opened)
            catalogue.opened.emplace(key, opened);
    }
    if (!opened) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HFONT>(gdi::NewFont(logFont, opened));
}

namespace gdi {

unsigned FontCatalogueGeneration() {
    Current();
    return Fonts().generation.load(std::memory_order_relaxed);
}

FaceRecord* LinkedFace(const LOGFONTA& font, char32_t c) {
    Catalogue& catalogue = Current();
    if (!catalogue.config)
        return nullptr;
    std::string name = font.lfFaceName;
    for (char& ch : name)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool italic = font.lfItalic != 0;
    auto key = std::make_tuple(name, font.lfWeight, italic, c);
    if (auto it = catalogue.linked.find(key); it != catalogue.linked.end())
        return it->second;
    FaceRecord* found = nullptr;
    const Face* installed = FindFace(catalogue, font.lfFaceName);
    std::string family = installed ? installed->family : FromAnsi(font.lfFaceName);
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (pattern && wanted && FcCharSetAddChar(wanted, c)) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT,
                            FcWeightFromOpenType(font.lfWeight > 0 ? font.lfWeight : FW_NORMAL));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(catalogue.config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // The ranked faces: the first that holds the character.
        FcFontSet* ranked = FcFontSort(catalogue.config, pattern, FcFalse, nullptr, &result);
        for (int i = 0; ranked && i < ranked->nfont && !found; ++i) {
            FcCharSet* held = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetCharSet(ranked->fonts[i], FC_CHARSET, 0, &held) != FcResultMatch ||
                !FcCharSetHasChar(held, c) ||
                FcPatternGetString(ranked->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(ranked->fonts[i], FC_INDEX, 0, &index);
            FaceRecord* record = CachedFace(reinterpret_cast<const char*>(file), index);
            if (record && FT_Get_Char_Index(record->face, c) != 0)
                found = record;
        }
        if (ranked)
            FcFontSetDestroy(ranked);
    }
    if (wanted)
        FcCharSetDestroy(wanted);
    if (pattern)
        FcPatternDestroy(pattern);
    catalogue.linked.emplace(key, found);
    return found;
}

FaceRecord* DefaultFace() {
    static FaceRecord* face = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        face = OpenFace(Current().config, "sans-serif", FW_NORMAL, false);
    }
    return face;
}

} // namespace gdi
