// A host's first use of the libraries: a string, a memory stream written and read
// back, a registry value and a log line. Run it with RAVLIN_REGISTRY_DIR set (before
// the program starts) so the registry's hives go where you want them.
//   host <log folder>
#include <cstdio>

#include <tavrel/Tavrel.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: host <log folder>\n");
        return 2;
    }
    try {
        // Texts are char16_t.
        StringW greeting(u"Hello");
        greeting += u", host";

        // A stream with a growth step can be written; the default one cannot.
        CMemoryStream stream(64, 256);
        stream.Write(static_cast<const WCHAR*>(greeting));
        stream.write_DWORD(1891);
        stream.SeekToPos(0);
        StringW text;
        DWORD number = 0;
        stream.Read(text);
        stream.read_DWORD(number);
        if (text != greeting || number != 1891) {
            std::fprintf(stderr, "stream gave back something else\n");
            return 1;
        }

        CRegistryKey key;
        key.Create(HKEY_CURRENT_USER, "Software\\Example\\Host");
        key.SetValue("Greeting", StringA(greeting));
        CString stored;
        if (!key.GetValue("Greeting", stored)) {
            std::fprintf(stderr, "registry value missing\n");
            return 1;
        }

        CLogTarget log;
        if (!log.CreateLogFile("host", argv[1], 0)) {
            // The reason is left as the thread's last error.
            CException* reason = GetLastErrorException();
            std::fprintf(stderr, "cannot open the log: %s\n",
                         static_cast<const char*>(GetExceptionMsg(reason)));
            reason->Delete();
            return 1;
        }
        log.LogInfoMsg(u"Host started");
        log.CloseLogFile();

        std::printf("%s\n", static_cast<const char*>(stored));
        return 0;
    } catch (CException* e) {
        std::fprintf(stderr, "%s\n", static_cast<const char*>(GetExceptionMsg(e)));
        e->Delete();
        return 1;
    }
}
