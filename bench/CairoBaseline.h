#pragma once

// The face the text benchmarks' Cairo baselines draw with, opened straight through
// fontconfig, FreeType and HarfBuzz, as the layer opens it.

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H

#include <string>

inline const char* const kFace = "Liberation Sans";

// The file fontconfig gives for the face, as the layer opens it.
inline std::string FaceFile() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFace));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    std::string path;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

// The baselines' face, opened once: Cairo keeps its fonts by the FreeType face.
struct BaselineFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairo = nullptr;
    hb_font_t* hb = nullptr;
    explicit BaselineFace(int size) {
        std::string file = FaceFile();
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0)
            return;
        cairo = cairo_ft_font_face_create_for_ft_face(face, 0);
        hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
        hb_face_t* hbFace = hb_face_create(blob, 0);
        hb = hb_font_create(hbFace);
        hb_font_set_scale(hb, size * 64, size * 64);
        hb_face_destroy(hbFace);
        hb_blob_destroy(blob);
    }
};
