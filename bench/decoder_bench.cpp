// The reply parser, the value layer and the decoders, on reply bytes already
// in memory: no network, so the library's own cost per record shows, and its
// growth with the size of a reply. The raw twin parses the same bytes with
// xmlrpc-c and walks its values with xmlrpc-c's C interface.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <expat.h>
#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/xml.hpp>

#include "expat_reply_parser.h"
#include "paired.h"
#include "raw_client.h"
#include "replies.h"
#include "xmlrpc/disk_decoders.h"
#include "xmlrpc/lun_decoders.h"
#include "xmlrpc/pool_decoders.h"
#include "xmlrpc/wire/reply_parser.h"
#include "xmlrpc/xmlrpc_value.h"

namespace zarn::bench {

namespace {

using norvo::xmlrpc::XmlRpcMap;
using norvo::xmlrpc::XmlRpcResponse;

// What libcurl hands the write callback at a time, as the transport asks.
constexpr size_t kChunk = 64 * 1024;

norvo::xmlrpc::Value Parse(const std::string& xml) {
    return norvo::xmlrpc::ParseReply("bench", xml.data(), xml.size(), kChunk);
}

xmlrpc_c::value RawParse(const std::string& xml) {
    xmlrpc_c::rpcOutcome outcome;
    xmlrpc_c::xml::parseResponse(xml, &outcome);
    return outcome.getResult();
}

// The reply as our parser reads it from its bytes.
norvo::xmlrpc::Value Ours(const xmlrpc_c::value& reply) {
    return Parse(ResponseXml(reply));
}

void SizesUpTo10k(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(10)
        ->Range(100, 10000)
        ->Unit(benchmark::kMicrosecond)
        ->Complexity(benchmark::oN);
}

// --- LUN lists: the response map, each element's map and record ---

void LunListOurs(benchmark::State& state) {
    const norvo::xmlrpc::Value reply = Ours(LunListReply(static_cast<uint32_t>(state.range(0))));
    for (auto _ : state) {
        const XmlRpcResponse response(reply);
        std::vector<norvo::LunInfo> luns =
            norvo::xmlrpc::ToRecords(response.Get("lunList"), &norvo::xmlrpc::CreateLunInfo);
        benchmark::DoNotOptimize(luns.data());
    }
    state.SetComplexityN(state.range(0));
}

void LunListRaw(benchmark::State& state) {
    const xmlrpc_c::value reply = LunListReply(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<raw::Lun> luns = raw::WalkLunList(reply);
        benchmark::DoNotOptimize(luns.data());
    }
    state.SetComplexityN(state.range(0));
}

void LunListPaired(benchmark::State& state) {
    const xmlrpc_c::value reply = LunListReply(static_cast<uint32_t>(state.range(0)));
    const norvo::xmlrpc::Value ours = Ours(reply);
    Paired(
        state, 1,
        [&] {
            const XmlRpcResponse response(ours);
            benchmark::DoNotOptimize(
                norvo::xmlrpc::ToRecords(response.Get("lunList"), &norvo::xmlrpc::CreateLunInfo)
                    .data());
        },
        [&] { benchmark::DoNotOptimize(raw::WalkLunList(reply).data()); });
}

// --- The parse alone: reply bytes to values, and freeing them ---

using ReplyOfSize = xmlrpc_c::value (*)(uint32_t);

void ParsePaired(benchmark::State& state, ReplyOfSize reply) {
    const std::string xml = ResponseXml(reply(static_cast<uint32_t>(state.range(0))));
    raw::RaiseReplyLimit();
    Paired(
        state, 1, [&] { benchmark::DoNotOptimize(Parse(xml).Type()); },
        [&] { benchmark::DoNotOptimize(RawParse(xml).type()); });
}

// expat over the same bytes, chunk by chunk, with no handlers: what any
// parser built on it cannot go below.
void ExpatFloor(benchmark::State& state, ReplyOfSize reply) {
    const std::string xml = ResponseXml(reply(static_cast<uint32_t>(state.range(0))));
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        for (size_t at = 0; at < xml.size(); at += kChunk) {
            const size_t n = std::min(kChunk, xml.size() - at);
            benchmark::DoNotOptimize(
                XML_Parse(parser, xml.data() + at, static_cast<int>(n), XML_FALSE));
        }
        benchmark::DoNotOptimize(XML_Parse(parser, nullptr, 0, XML_TRUE));
        XML_ParserFree(parser);
    }
}

// The reply parser on expat that the scanner replaced, on the same bytes.
void ExpatParser(benchmark::State& state, ReplyOfSize reply) {
    const std::string xml = ResponseXml(reply(static_cast<uint32_t>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            norvo::xmlrpc::ParseReplyWithExpat("bench", xml.data(), xml.size(), kChunk).Type());
    }
}

// --- Linear time for any cut: one long reply in the transport's pieces and
// in pieces of one byte, at 6 and at 60 MiB ---

// One string whose every few bytes are a token that a cut can split: a
// reference, a character of two bytes, a line end of two.
std::string LongText(size_t bytes) {
    const std::string head = "<methodResponse><params><param><value><string>";
    const std::string tail = "</string></value></param></params></methodResponse>";
    const std::string piece = "lun &amp; caf\xc3\xa9\r\n";
    std::string xml = head;
    xml.reserve(bytes);
    while (xml.size() + piece.size() + tail.size() <= bytes) {
        xml += piece;
    }
    return xml + tail;
}

// One token as long as the reply: a comment before the value, kept whole
// across every cut until it ends.
std::string LongToken(size_t bytes) {
    const std::string head = "<methodResponse><params><param><value><!--";
    const std::string tail = "-->1</value></param></params></methodResponse>";
    return head + std::string(bytes - head.size() - tail.size(), 'c') + tail;
}

// Arguments: the piece size in bytes, the reply's size in MiB.
void LongReply(benchmark::State& state, std::string (*make)(size_t)) {
    const auto piece = static_cast<size_t>(state.range(0));
    const std::string xml = make(static_cast<size_t>(state.range(1)) << 20);
    for (auto _ : state) {
        norvo::xmlrpc::ReplyParser parser("bench");
        for (size_t at = 0; at < xml.size(); at += piece) {
            parser.Feed(xml.data() + at, std::min(piece, xml.size() - at));
        }
        parser.Finish();
        benchmark::DoNotOptimize(parser.Result().Type());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

// --- A struct of many members: the volumes, one member per volume ---

void Volumes(benchmark::State& state) {
    std::map<std::string, xmlrpc_c::value> volumes;
    for (int64_t i = 0; i < state.range(0); ++i) {
        volumes.emplace(
            "vol" + std::to_string(i),
            xmlrpc_c::value_struct(std::map<std::string, xmlrpc_c::value>{
                {"volPath", xmlrpc_c::value_string("/share/pool1/vol" + std::to_string(i))},
                {"poolID", xmlrpc_c::value_string("pool-1")}}));
    }
    const XmlRpcResponse reply(Ours(xmlrpc_c::value_struct(
        std::map<std::string, xmlrpc_c::value>{{"volsInfo", xmlrpc_c::value_struct(volumes)}})));
    for (auto _ : state) {
        benchmark::DoNotOptimize(norvo::xmlrpc::CreateVolumeInfoList(reply).data());
    }
    state.SetComplexityN(state.range(0));
}

// --- The enclosure: pools and groups decoded, then the pools' groups
// completed from the group list ---

void EnclosureWithCompletion(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const XmlRpcResponse reply(Ours(EnclosureReply(n, n)));
    for (auto _ : state) {
        norvo::Enclosure enclosure = norvo::xmlrpc::CreateEnclosure(reply);
        benchmark::DoNotOptimize(enclosure.poolList.data());
    }
    state.SetComplexityN(state.range(0));
}

// The completion step alone, on the decoded pools and groups. Running it
// again on the same records does the same work: each entry's lists are
// replaced by copies of its group's lists.
void EnclosureCompletion(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    norvo::Enclosure enclosure =
        norvo::xmlrpc::CreateEnclosure(XmlRpcResponse(Ours(EnclosureReply(n, n))));
    for (auto _ : state) {
        norvo::xmlrpc::CompletePoolRaids(enclosure);
        benchmark::DoNotOptimize(enclosure.poolList.data());
    }
    state.SetComplexityN(state.range(0));
}

// What a completion that walks every group for every pool entry would cost
// (pools times groups comparisons, a copy per match): the reference for "not
// quadratic".
void EnclosureNestedWalkReference(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const norvo::Enclosure decoded =
        norvo::xmlrpc::CreateEnclosure(XmlRpcResponse(Ours(EnclosureReply(n, n))));
    for (auto _ : state) {
        size_t matches = 0;
        for (const norvo::PoolInfo& pool : decoded.poolList) {
            for (const norvo::RaidInfo& entry : pool.poolRaidInfo) {
                for (const norvo::RaidInfo& group : decoded.raidList) {
                    if (group.raidId == entry.raidId) {
                        std::vector<std::string> pdList = group.pdList;
                        std::vector<std::string> spareHdList = group.spareHdList;
                        benchmark::DoNotOptimize(pdList.data());
                        benchmark::DoNotOptimize(spareHdList.data());
                        ++matches;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(LunListOurs)->Name("Walk/LunList/ours")->Apply(SizesUpTo10k);
BENCHMARK(LunListRaw)->Name("Walk/LunList/raw")->Apply(SizesUpTo10k);
BENCHMARK(LunListPaired)->Name("Walk/LunList")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParsePaired, LunList, &LunListReply)
    ->Name("Parse/LunList")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExpatFloor, LunList, &LunListReply)
    ->Name("Parse/LunList/expat-floor")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExpatParser, LunList, &LunListReply)
    ->Name("Parse/LunList/expat-parser")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LongReply, Text, &LongText)
    ->Name("Scan/text")
    ->Args({65536, 60})
    ->Args({1, 6})
    ->Args({1, 60})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LongReply, Token, &LongToken)
    ->Name("Scan/token")
    ->Args({65536, 60})
    ->Args({1, 6})
    ->Args({1, 60})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParsePaired, IscsiAllInfo, &IscsiAllInfoReply)
    ->Name("Parse/IscsiAllInfo")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExpatFloor, IscsiAllInfo, &IscsiAllInfoReply)
    ->Name("Parse/IscsiAllInfo/expat-floor")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Volumes)->Name("Volumes/decode")->Apply(SizesUpTo10k);
BENCHMARK(EnclosureWithCompletion)->Name("Enclosure/decode+completion")->Apply(SizesUpTo10k);
BENCHMARK(EnclosureCompletion)->Name("Enclosure/completion")->Apply(SizesUpTo10k);
BENCHMARK(EnclosureNestedWalkReference)
    ->Name("Enclosure/nested-walk-reference")
    ->RangeMultiplier(10)
    ->Range(100, 1000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNSquared);

}  // namespace zarn::bench
