#pragma once

// The recording platform's view for tests: every call into its table is logged with
// its slot and first six arguments as 64-bit words. A call can be passed on to a real
// table, or answered with a value set per slot.

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RecordedCall {
    int slot;
    std::uint64_t args[6];
};

class Recorder {
public:
    explicit Recorder(const char* path) : m_handle(dlopen(path, RTLD_NOW)) {
        if (!m_handle)
            return;
        Bind(m_table, "glue_binding_point");
        Bind(m_setTarget, "recorder_SetTarget");
        Bind(m_clear, "recorder_Clear");
        Bind(m_count, "recorder_Count");
        Bind(m_calls, "recorder_Calls");
        Bind(m_setResult, "recorder_SetResult");
        Bind(m_startCount, "recorder_StartArgCount");
        Bind(m_startArg, "recorder_StartArg");
    }
    ~Recorder() {
        if (m_handle)
            dlclose(m_handle);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool Loaded() const { return m_handle && m_table && m_startArg; }
    void** Table() const { return m_table(); }
    // Passes every call on to `table` (null: answer 0).
    void SetTarget(void** table) const { m_setTarget(table); }
    void Clear() const { m_clear(); }
    std::vector<RecordedCall> Calls() const {
        std::size_t count = m_count(); // takes the snapshot that m_calls gives
        const RecordedCall* calls = m_calls();
        return std::vector<RecordedCall>(calls, calls + count);
    }
    // Answers every call of `slot` with `value` instead of passing it on.
    void SetResult(int slot, std::uint64_t value) const { m_setResult(slot, value, true); }
    void ClearResult(int slot) const { m_setResult(slot, 0, false); }
    // The process name and the texts of the argument array of the last slot-1 call.
    std::vector<std::string> StartArgs() const {
        std::vector<std::string> args;
        for (std::size_t i = 0; i < m_startCount(); ++i)
            args.emplace_back(m_startArg(i));
        return args;
    }

private:
    template <class F> void Bind(F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(m_handle, name));
    }

    void* m_handle;
    void** (*m_table)() = nullptr;
    void (*m_setTarget)(void**) = nullptr;
    void (*m_clear)() = nullptr;
    std::size_t (*m_count)() = nullptr;
    const RecordedCall* (*m_calls)() = nullptr;
    void (*m_setResult)(int, std::uint64_t, bool) = nullptr;
    std::size_t (*m_startCount)() = nullptr;
    const char* (*m_startArg)(std::size_t) = nullptr;
};
