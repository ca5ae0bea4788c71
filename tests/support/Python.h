#pragma once

// Runs a Python script with the interpreter found at configure time, for fixtures that a
// peer program writes (zip archives) and tables a peer defines (code pages). The script
// gets its arguments in sys.argv[1:]; its standard output is returned.

#include <stdio.h>

#include <string>
#include <vector>

#ifndef RAVLIN_PYTHON3
#error "RAVLIN_PYTHON3 names the Python interpreter"
#endif

inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// False when the interpreter could not run or the script failed.
inline bool RunPython(const std::string& script, const std::vector<std::string>& args,
                      std::string& output) {
    std::string command = ShellQuote(RAVLIN_PYTHON3) + " -c " + ShellQuote(script);
    for (const std::string& arg : args)
        command += " " + ShellQuote(arg);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    output.clear();
    char buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    return pclose(pipe) == 0;
}
