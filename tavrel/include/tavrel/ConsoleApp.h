#pragma once

// The framework application object of a console program: it initialises the framework
// and runs the program's own main.

#include "platform/App.h"
#include "tavrel/Export.h"

class TAVREL_API CConsoleApp : public CWinApp {
    DECLARE_DYNAMIC(CConsoleApp)
public:
    explicit CConsoleApp(const char* appName);
    ~CConsoleApp() override;

    // -100 (after "<name>: FATAL: AFX Init Failed") when the framework cannot be
    // initialised, otherwise RunConsoleApp's result. Every element of the vector is an
    // argument: hosts pass them without the program's name.
    int StartConsoleApp(const char* name, int argc, char** argv);

    virtual int RunConsoleApp(int argc, char** argv) = 0;
};
