// 256 MB from a loopback peer: through XSocket::ReadSocket in 4,096-byte reads (an
// overlapped read, completed by the layer's I/O thread when it cannot finish at once)
// against the baseline of blocking recv calls of the same size on the same kind of
// connection.

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "tavrel/Socket.h"
#include "tavrel/SocketApi.h"

namespace {

constexpr size_t kTotal = 256u << 20;
constexpr int kBlock = 4096;

struct Pair {
    Pair() {
        XSocketApi::InitSockets();
        SOCKET listener = XSocketApi::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.S_un.S_addr = XSocketApi::inet_addr("127.0.0.1");
        XSocketApi::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        XSocketApi::listen(listener, 1);
        int length = sizeof address;
        XSocketApi::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        reader.ConnectTCPStream(address, WSA_FLAG_OVERLAPPED, 0);
        peer = XSocketApi::accept(listener, nullptr, nullptr);
        XSocketApi::closesocket(listener);
    }
    ~Pair() { XSocketApi::closesocket(peer); }

    // The peer sends kTotal bytes while read() takes them.
    template <class Read> void Transfer(Read read) {
        std::thread sender([this] {
            std::vector<char> block(65536, 'x');
            size_t sent = 0;
            while (sent < kTotal) {
                int n = XSocketApi::send(peer, block.data(), static_cast<int>(block.size()), 0);
                if (n <= 0)
                    return;
                sent += static_cast<size_t>(n);
            }
        });
        size_t received = 0;
        char buffer[kBlock];
        while (received < kTotal) {
            long n = read(buffer);
            if (n <= 0)
                break;
            received += static_cast<size_t>(n);
        }
        sender.join();
    }

    XSocket reader;
    SOCKET peer = INVALID_SOCKET;
};

void BM_ReadSocket(benchmark::State& state) {
    Pair pair;
    for (auto _ : state) {
        pair.Transfer([&](char* buffer) -> long {
            DWORD got = 0;
            return pair.reader.ReadSocket(buffer, kBlock, got, 10000) ? static_cast<long>(got) : -1;
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_ReadSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlockingRecvBaseline(benchmark::State& state) {
    Pair pair;
    for (auto _ : state) {
        pair.Transfer([&](char* buffer) -> long {
            return XSocketApi::recv(static_cast<SOCKET>(pair.reader), buffer, kBlock, 0);
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_BlockingRecvBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
