#pragma once

// Shared pieces of the Ostrel tests: binding the stand-in platform with its assertion
// reports collected, and running the probe program (temporary folders come from the
// tests' common support).

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ostrel/Ostrel.h"
#include "support/TempFolder.h"

struct AssertReport {
    std::string expression;
    std::string function;
    std::string file;
    int line;
};

using AssertHandler = void (*)(void*, const char*, const char*, const char*, int);

// Binds the stand-in (or its second build) and collects its assertion reports.
class StandInTest : public ::testing::Test {
protected:
    void SetUp() override { Bind(ZELPLATFORM_PATH); }

    void TearDown() override {
        zelClearLastError();
        if (m_setHandler)
            m_setHandler(nullptr, nullptr);
        if (m_handle)
            dlclose(m_handle);
    }

    void Bind(const char* path) {
        ASSERT_TRUE(OstrelLoadLibrary(path));
        m_handle = dlopen(path, RTLD_NOW);
        ASSERT_NE(m_handle, nullptr);
        m_setHandler = reinterpret_cast<void (*)(AssertHandler, void*)>(
            dlsym(m_handle, "zelplatform_SetAssertHandler"));
        ASSERT_NE(m_setHandler, nullptr);
        m_setHandler(&Collect, this);
        ASSERT_TRUE(zelInitProcess("ostrel-test"));
    }

    // The expressions reported since the last call, in order.
    std::vector<std::string> TakeReports() {
        std::vector<std::string> expressions;
        for (const auto& report : m_reports)
            expressions.push_back(report.expression);
        m_reports.clear();
        return expressions;
    }

    std::vector<AssertReport> m_reports;

private:
    static void Collect(void* self, const char* expression, const char* function, const char* file,
                        int line) {
        static_cast<StandInTest*>(self)->m_reports.push_back(
            {expression ? expression : "", function ? function : "", file ? file : "", line});
    }

    void* m_handle = nullptr;
    void (*m_setHandler)(AssertHandler, void*) = nullptr;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

struct ProcessResult {
    int exitCode = -1;
    std::string output;
};

// Runs the probe with `args` and collects its standard output.
inline ProcessResult RunProbe(const std::vector<std::string>& args) {
    ProcessResult result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return result;
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        std::string program = OSTREL_PROBE_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (auto& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
