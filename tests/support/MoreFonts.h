#pragma once

// The test program's font configuration (RAVLIN_FONT_CONFIG) with more faces, for as long as
// it lives: the faces' files are linked into a folder of its own, named beside an include of
// the fixture's configuration.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/HostSettings.h"
#include "support/TempFolder.h"

class MoreFonts {
public:
    explicit MoreFonts(std::initializer_list<const char*> files) {
        const char* fixture = std::getenv("RAVLIN_FONT_CONFIG");
        EXPECT_TRUE(fixture && *fixture);
        std::filesystem::create_directory(m_folder / "files");
        for (const char* file : files) {
            EXPECT_TRUE(std::filesystem::exists(file)) << file;
            std::filesystem::create_symlink(
                file, m_folder / ("files/" + std::filesystem::path(file).filename().string()));
        }
        TempFolder::WriteText(
            m_folder / "fonts.conf",
            "<?xml version=\"1.0\"?>\n<fontconfig><include ignore_missing=\"no\">" +
                std::string(fixture ? fixture : "") + "</include><dir>" + m_folder / "files" +
                "</dir><cachedir>" + m_folder / "cache" + "</cachedir></fontconfig>\n");
        SetFontConfigurationFile((m_folder / "fonts.conf").c_str());
    }
    ~MoreFonts() { SetFontConfigurationFile(nullptr); }
    MoreFonts(const MoreFonts&) = delete;
    MoreFonts& operator=(const MoreFonts&) = delete;

private:
    TempFolder m_folder;
};

// The test fonts and faces of marks that they lack: the keycap mark U+20E3 (in both) and
// the enclosing circle U+20DD (in the second).
inline MoreFonts MoreMarkFaces() {
    return MoreFonts({"/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf",
                      "/usr/share/fonts/truetype/noto/NotoSansSymbols-Regular.ttf"});
}
