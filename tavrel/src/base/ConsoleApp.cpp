/*
 * Starts AFX for a console program and returns what RunConsoleApp returns; if startup fails, it
 * prints a message and returns -100 without running it.
 */
#include "tavrel/ConsoleApp.h"

#include <cstdio>

IMPLEMENT_DYNAMIC(CConsoleApp, CWinApp)

CConsoleApp::CConsoleApp(const char* appName) : CWinApp(appName) {}

CConsoleApp::~CConsoleApp() = default;

int CConsoleApp::StartConsoleApp(const char* name, int argc, char** argv) {
    if (!AfxWinInit(AfxGetInstanceHandle(), nullptr, GetCommandLineA(), 0)) {
        std::printf("%s: FATAL: AFX Init Failed\n", name ? name : "");
        std::fflush(stdout);
        return -100;
    }
    return RunConsoleApp(argc, argv);
}
