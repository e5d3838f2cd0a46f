// The client library against its raw twins, over the loopback network, with
// the bench service answering. Every pair sends the same method with the same
// parameters and reads the same reply bytes; "ours" goes through the public
// interface, "raw" through one client_xml call and a walk of the same members
// into plain structs. The two run in alternation (paired.h).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <norvo/iscsi.h>
#include <norvo/lun.h>
#include <norvo/norvo_interface.h>
#include <norvo/system.h>

#include "bench_clients.h"
#include "paired.h"
#include "raw_client.h"
#include "wire.h"

namespace zarn::bench {

namespace {

constexpr uint32_t kLunIndex = 42;
// The LUN list that CreateLun checks against.
constexpr int32_t kCreateCheckListSize = 100;
constexpr int32_t kIscsiSize = 1000;

xmlrpc_c::value Int(int32_t v) {
    return xmlrpc_c::value_int(v);
}
xmlrpc_c::value Str(const std::string& v) {
    return xmlrpc_c::value_string(v);
}

void Expect(bool condition, const char* what) {
    if (!condition) {
        throw std::runtime_error(what);
    }
}

norvo::LunInfo NewLunRequest() {
    norvo::LunInfo lun;
    lun.lunName = "bench-new-lun";
    lun.lunCapacity = uint64_t{10} * 1073741824;
    lun.poolID = "pool-1";
    lun.lunType = 0;
    lun.sectorSize = 4096;
    return lun;
}

// The raw list call frees xmlrpc-c's value tree before its caller frees the
// records, as the client library frees its reply document before its caller
// frees the records: both sides hand the heap back in the same order.
std::vector<raw::Lun> RawLunList(raw::Client& raw, int32_t size) {
    return raw::WalkLunList(raw.Call(wire::kGetLunList, raw::ReadParams(size)));
}

raw::IscsiAll RawIscsiAllInfo(raw::Client& raw, int32_t size) {
    return raw::WalkIscsiAllInfo(raw.Call(wire::kGetIscsiAllInfo, raw::ReadParams(size)));
}

// --- Small reads ---

// One small read of each side, `ours` on the client of lists of one entry.
template <class Ours, class Raw>
void SmallRead(benchmark::State& state, Ours ours, Raw rawRead) {
    Guarded(state, [&] {
        norvo::Norvo& client = OurClient(1);
        raw::Client& raw = RawClient();
        Paired(
            state, 1,
            [&] {
                auto record = ours(client);
                benchmark::DoNotOptimize(record);
            },
            [&] {
                auto record = rawRead(raw);
                benchmark::DoNotOptimize(record);
            });
    });
}

void GetLunInfo(benchmark::State& state) {
    SmallRead(
        state, [](norvo::Norvo& ours) { return ours.GetLunInfo(kLunIndex); },
        [](raw::Client& raw) {
            return raw::WalkLunInfo(
                raw.Call(wire::kGetLunInfo, raw::ReadParams(1, {Int(kLunIndex)})));
        });
}

void GetSystemInfo(benchmark::State& state) {
    SmallRead(
        state, [](norvo::Norvo& ours) { return ours.GetSystemInfo(); },
        [](raw::Client& raw) {
            return raw::WalkSystemInfo(raw.Call(wire::kGetSystemInfo, raw::ReadParams(1)));
        });
}

// --- Registration: init, login, release ---

// State-changing requests go out on a connection of their own, closed
// afterwards, on both sides: the client library sends every request that
// way, and raw xmlrpc-c keeps its connection for reads only.
xmlrpc_c::value Fresh(const std::string& method, const xmlrpc_c::paramList& params) {
    return raw::Client().Call(method, params);
}

void RawInitRelease() {
    xmlrpc_c::paramList init;
    init.add(Str(wire::kHost));
    init.add(Int(1));
    init.add(Int(0));
    init.add(Int(wire::kTimeoutMs));
    const int32_t clientID = raw::WalkInt(Fresh(wire::kInit, init), "clientID");
    raw::CheckResult(
        Fresh(wire::kLogin, raw::WriteParams(clientID, {Str("bench"), Str(""), Str("")})));
    xmlrpc_c::paramList release;
    release.add(Int(clientID));
    Expect(xmlrpc_c::value_int(Fresh(wire::kRelease, release)) == 0, "release refused");
}

void InitRelease(benchmark::State& state) {
    Guarded(state, [&] {
        norvo::Norvo& ours = OurFreshClient();
        raw::RaiseReplyLimit();
        Paired(
            state, 1,
            [&] {
                ours.Init();
                ours.Release();
            },
            [&] { RawInitRelease(); });
    });
}

// --- LUN creation: the duplicate check, the space check and the create (raw
// xmlrpc-c: the checks over its kept connection, the create over a fresh
// one) ---

void RawCreateLun(raw::Client& raw, const norvo::LunInfo& request) {
    const int32_t id = kCreateCheckListSize;
    for (const raw::Lun& lun : RawLunList(raw, id)) {
        Expect(lun.lunName != request.lunName, "duplicate");
    }
    const raw::Pool pool =
        raw::WalkPoolInfo(raw.Call(wire::kGetPoolInfo, raw::ReadParams(id, {Str(request.poolID)})));
    Expect(request.lunCapacity <= pool.poolFreesize, "no space");
    const auto gib = static_cast<int32_t>(static_cast<double>(request.lunCapacity) / 1073741824.0);
    const xmlrpc_c::paramList create =
        raw::WriteParams(id, {Int(0), Str(request.lunName), Int(gib), Str(request.poolID),
                              Str(std::to_string(request.sectorSize))});
    benchmark::DoNotOptimize(raw::WalkInt(Fresh(wire::kCreateBlockBasedLun, create), "lunIndex"));
}

void CreateLun(benchmark::State& state) {
    Guarded(state, [&] {
        norvo::Norvo& ours = OurClient(kCreateCheckListSize);
        raw::Client& raw = RawClient();
        const norvo::LunInfo request = NewLunRequest();
        Paired(
            state, 1, [&] { benchmark::DoNotOptimize(ours.CreateLun(request)); },
            [&] { RawCreateLun(raw, request); });
    });
}

// --- The lists ---

void GetLunList(benchmark::State& state) {
    Guarded(state, [&] {
        const auto size = static_cast<int32_t>(state.range(0));
        norvo::Norvo& ours = OurClient(static_cast<uint32_t>(size));
        raw::Client& raw = RawClient();
        Paired(
            state, 1,
            [&] {
                Expect(ours.GetLunList().size() == static_cast<size_t>(size), "wrong list size");
            },
            [&] {
                Expect(RawLunList(raw, size).size() == static_cast<size_t>(size),
                       "wrong list size");
            });
    });
}

void GetIscsiAllInfo(benchmark::State& state) {
    Guarded(state, [&] {
        norvo::Norvo& ours = OurClient(kIscsiSize);
        raw::Client& raw = RawClient();
        Paired(
            state, 1,
            [&] {
                Expect(
                    ours.GetIscsiAllInfo().targetListInfo.size() == static_cast<size_t>(kIscsiSize),
                    "wrong target count");
            },
            [&] {
                Expect(RawIscsiAllInfo(raw, kIscsiSize).targets.size() ==
                           static_cast<size_t>(kIscsiSize),
                       "wrong target count");
            });
    });
}

// Short calls: more repetitions, each shorter, for a steadier median.
void PerCall(benchmark::internal::Benchmark* b) {
    b->Repetitions(15)->MinTime(0.2)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// Each iteration is two calls of each side (paired.h): at 10000 LUNs about two
// seconds, so a repetition holds one of them; more repetitions make up. 48000
// LUNs is the largest list whose reply stays under the 64 MiB limit.
void ListSizes(benchmark::internal::Benchmark* b) {
    for (const int64_t size : wire::kListSizes) {
        b->Arg(size);
    }
    b->Repetitions(7)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(GetLunInfo)->Name("GetLunInfo")->Apply(PerCall);
BENCHMARK(GetSystemInfo)->Name("GetSystemInfo")->Apply(PerCall);
BENCHMARK(InitRelease)->Name("InitRelease")->Apply(PerCall);
BENCHMARK(CreateLun)->Name("CreateLun")->Apply(PerCall);
BENCHMARK(GetLunList)->Name("GetLunList")->Apply(ListSizes);
BENCHMARK(GetIscsiAllInfo)
    ->Name("GetIscsiAllInfo/1000")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace zarn::bench
