#include "tavrel/SystemFunctions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "platform/File.h"
#include "platform/LastError.h"
#include "platform/Resources.h"
#include "platform/Sync.h"
#include "tavrel/ChainedException.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/SocketApi.h"

extern const RESOURCE_MODULE_DATA g_test_raw_resourcesResources;

namespace {

std::string Text(UINT id) {
    return std::string(LoadResourceString(id));
}

std::pair<std::string, std::string> Thrown(const std::function<void()>& action) {
    try {
        action();
    } catch (CException* e) {
        std::pair<std::string, std::string> result;
        if (auto* chained = DYNAMIC_DOWNCAST(CChainedException, e)) {
            result.first = std::string(chained->GetMessage());
            if (auto* inner = DYNAMIC_DOWNCAST(CChainedException, chained->GetInnerException()))
                result.second = std::string(inner->GetMessage());
        }
        e->Delete();
        return result;
    }
    return {"nothing thrown", ""};
}

TEST(SystemFunctionsTest, ClassIdsAsText) {
    EXPECT_EQ(std::string(StringFromClassID(GUID{})), "{00000000-0000-0000-0000-000000000000}");
    GUID id{0x0002A800, 0x12, 0xAB, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    CString text = StringFromClassID(id);
    EXPECT_EQ(std::string(text), "{0002A800-0012-00AB-C000-000000000046}");
    EXPECT_EQ(ClassIDFromString(text), id);
    EXPECT_EQ(ClassIDFromString("{00000000-0000-0000-0000-000000000000}"), GUID{});
    for (const char* bad : {"", "not a guid", "{0002A800-0012-00AB-C000-00000000004}", "Prog.Id"})
        EXPECT_EQ(ClassIDFromString(bad), GUID{}) << bad;
}

TEST(SystemFunctionsTest, HandlesThreadsAndEvents) {
    HANDLE event = scCreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = scDuplicateHandle(event);
    EXPECT_NE(copy, event);
    SetEvent(copy);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(copy);
    CloseHandle(event);
    EXPECT_EQ(Thrown([&] { scDuplicateHandle(event); }),
              std::make_pair(Text(4128), std::string(GetSystemErrorString(ERROR_INVALID_HANDLE))));
    EXPECT_EQ(Thrown([] { scCreateEvent(nullptr, TRUE, FALSE, "named"); }),
              std::make_pair(Text(4163), std::string(GetSystemErrorString(ERROR_NOT_SUPPORTED))));
    EXPECT_EQ(Thrown([] { scBeginThread(nullptr, nullptr, 0, 0, 0, nullptr); }).first, Text(4162));

    static std::atomic<int> ran{0};
    HANDLE finished = scCreateEvent(nullptr, TRUE, FALSE, nullptr);
    CWinThread* thread = scBeginThread(
        [](void* param) -> UINT {
            ++ran;
            SetEvent(static_cast<HANDLE>(param));
            return 0;
        },
        finished, THREAD_PRIORITY_NORMAL, 0, 0, nullptr);
    EXPECT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(finished, 3000), WAIT_OBJECT_0);
    EXPECT_EQ(ran, 1);
    CloseHandle(finished);
    CChainedException object("text", nullptr);
    EXPECT_EQ(std::string(scGetClassName(&object)), "CChainedException");
    EXPECT_EQ(std::string(scGetClassName(nullptr)), "");
}

TEST(SystemFunctionsTest, OverlappedWaitTimesOutAtOnce) {
    ASSERT_EQ(XSocketApi::InitSockets(), nullptr);
    SOCKET s = XSocketApi::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.S_un.S_addr = XSocketApi::inet_addr("127.0.0.1");
    XSocketApi::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    XSocketApi::listen(s, 1);
    int length = sizeof address;
    XSocketApi::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    SOCKET client = XSocketApi::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(XSocketApi::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address),
              0);
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(client));

    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    char buffer[8];
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(handle, buffer, sizeof buffer, &got, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(GetOverlappedResultWithTimeout(handle, overlapped, &got, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_TRUE(CancelIoEx(handle, &overlapped));
    EXPECT_EQ(GetOverlappedResultWithTimeout(handle, overlapped, &got, 1000), 0);
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    CloseHandle(overlapped.hEvent);
    XSocketApi::closesocket(client);
    XSocketApi::closesocket(s);
}

TEST(SystemFunctionsTest, RegistersControlModules) {
    scRegisterOleControl(GOOD_CONTROL_MODULE);
    auto failing = Thrown([] { scRegisterOleControl(FAILING_CONTROL_MODULE); });
    EXPECT_EQ(failing.first, "Error: OLE Control cannot be registered - module \"" +
                                 std::string(FAILING_CONTROL_MODULE) + "\" is missing or invalid.");
    EXPECT_EQ(failing.second, std::string(GetSystemErrorString(0x80004005)));
    EXPECT_EQ(Thrown([] { scRegisterOleControl(UNVERSIONED_MODULE); }).first,
              "Error: OLE Control cannot be registered - module \"" +
                  std::string(UNVERSIONED_MODULE) + "\" is missing or invalid.");
    EXPECT_EQ(Thrown([] { scRegisterOleControl("/no/such/control.so"); }).first,
              "Error: OLE Control cannot be registered - module \"/no/such/control.so\" is "
              "missing or invalid.");
}

TEST(SystemFunctionsTest, LoadsRawResourcesFromTheChain) {
    HINSTANCE module = RegisterResourceModule(&g_test_raw_resourcesResources);
    AfxAddResourceModule(module);
    CByteArray bytes;
    ASSERT_EQ(scLoadResource("GREETING", "TEXT", bytes), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()),
              "hello\r\nworld\n");
    ASSERT_EQ(scLoadResource("blob.bin", "data", bytes), 1);
    ASSERT_EQ(bytes.GetSize(), 4);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(scLoadResource("MISSING", "TEXT", bytes), 0);
    EXPECT_EQ(scLoadResource("GREETING", "OTHER", bytes), 0);
    AfxRemoveResourceModule(module);
    EXPECT_EQ(scLoadResource("GREETING", "TEXT", bytes), 0);
}

} // namespace
