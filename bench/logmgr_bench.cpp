// Log manager costs: what one error entry costs the thread that logs it, and how fast one write
// pass puts 100,000 queued entries (all distinct, and all equal) into the day's file, next to a
// plain buffered fwrite of the same blocks and to spdlog's asynchronous file logger writing the same
// texts, all measured in the same run. Ends with the lines
//   figure log_writer_distinct_ratio <write pass / plain fwrite> x
//   figure log_writer_vs_spdlog_distinct_ratio <write pass / spdlog async> x
//   (and the same for "equal")
// Usage: logmgr_bench [benchmark flags]
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "game/core/LogMgr.h"

namespace {

constexpr int ENTRIES = 100000;

std::string g_strFolder;
std::map<std::string, double> g_dictSeconds;

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration) {
                g_dictSeconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / 1e9 * (run.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string Stack(int frames) {
    std::string stack;
    for (int i = 0; i < frames; ++i) {
        stack += "game::Module" + std::to_string(i) + "::Step(int, float) (at /src/game/Module" + std::to_string(i) +
                 ".cpp:" + std::to_string(40 + i) + ")\n";
    }
    return stack;
}

std::string Text(int i, bool bDistinct) {
    return "Board: tile " + std::to_string(bDistinct ? i : 7) + " left its cell during the slide";
}

LogMgr::Options Options() {
    LogMgr::Options options;
    options.strDataFolder = g_strFolder;
    options.bStartWriter = false;
    options.bSubscribe = false;
    return options;
}

// One error entry with a stack of the given depth, on the logging thread: the block is built and
// queued. The queue is emptied outside the timing now and then.
void BM_ErrorEntryOnLoggingThread(benchmark::State& state) {
    LogMgr mgr(Options());
    std::string stack = Stack(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        mgr.HandleLog(Text(n, true), stack, engine::LogType::Error);
        if (++n % 4096 == 0) {
            state.PauseTiming();
            mgr.DumpLogToFile();
            state.ResumeTiming();
        }
    }
    std::filesystem::remove_all(g_strFolder + "/Log");
}

// One write pass over 100,000 queued entries.
void BM_WritePass(benchmark::State& state, bool bDistinct) {
    LogMgr mgr(Options());
    std::string stack = Stack(12);
    for (auto _ : state) {
        for (int i = 0; i < ENTRIES; ++i) mgr.HandleLog(Text(i, bDistinct), stack, engine::LogType::Error);
        auto start = std::chrono::steady_clock::now();
        bool bOk = mgr.DumpLogToFile();
        auto end = std::chrono::steady_clock::now();
        if (!bOk) state.SkipWithError("write pass failed");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        std::filesystem::remove_all(g_strFolder + "/Log");
    }
}

// The same 100,000 blocks written with one buffered fwrite each: what any file logger must do.
void BM_PlainFwrite(benchmark::State& state, bool bDistinct) {
    std::string stack = Stack(12);
    std::vector<std::string> blocks;
    blocks.reserve(ENTRIES);
    for (int i = 0; i < ENTRIES; ++i) {
        LogInfoEx entry;
        entry.eType = 0;
        entry.strLogString = Text(i, bDistinct);
        entry.strStackTrace = stack;
        entry.ParseLines();
        std::string block;
        for (const std::string& line : entry.GetLines()) block += line + "\n";
        blocks.push_back(std::move(block));
    }
    std::string path = g_strFolder + "/plain.txt";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::FILE* file = std::fopen(path.c_str(), "ab");
        for (const std::string& block : blocks) std::fwrite(block.data(), 1, block.size(), file);
        std::fclose(file);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        std::filesystem::remove(path);
    }
}

// spdlog's asynchronous file logger writing the same texts: the time from the first entry until the
// logger's thread has written them all (shutdown joins it).
void BM_SpdlogAsync(benchmark::State& state, bool bDistinct) {
    std::string stack = Stack(12);
    std::vector<std::string> texts;
    texts.reserve(ENTRIES);
    for (int i = 0; i < ENTRIES; ++i) texts.push_back(Text(i, bDistinct) + "\n" + stack);
    std::string path = g_strFolder + "/spdlog.txt";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        spdlog::init_thread_pool(ENTRIES + 1024, 1);
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
        auto logger = std::make_shared<spdlog::async_logger>("bench", sink, spdlog::thread_pool(),
                                                             spdlog::async_overflow_policy::block);
        for (const std::string& text : texts) logger->error(text);
        logger->flush();
        logger.reset();
        sink.reset();
        spdlog::shutdown();
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        std::filesystem::remove(path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    engine::EngineLog::SetEchoToStderr(false);
    char folder[] = "/tmp/tilvana-log-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    g_strFolder = folder;

    benchmark::RegisterBenchmark("error_entry_on_logging_thread", BM_ErrorEntryOnLoggingThread)->Arg(8)->Arg(32);
    benchmark::RegisterBenchmark("write_pass_distinct", BM_WritePass, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("plain_fwrite_distinct", BM_PlainFwrite, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("write_pass_equal", BM_WritePass, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("plain_fwrite_equal", BM_PlainFwrite, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);

    benchmark::RegisterBenchmark("spdlog_async_distinct", BM_SpdlogAsync, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("spdlog_async_equal", BM_SpdlogAsync, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);

    int nResult = 0;
    for (const char* kind : {"distinct", "equal"}) {
        auto find = [](const std::string& prefix) {
            for (const auto& [name, seconds] : g_dictSeconds) {
                if (name.rfind(prefix, 0) == 0) return seconds;
            }
            return 0.0;
        };
        double ours = find(std::string("write_pass_") + kind);
        double plain = find(std::string("plain_fwrite_") + kind);
        if (ours <= 0 || plain <= 0) {
            std::printf("figure log_writer_%s_ratio n/a x\n", kind);
            nResult = 1;
            continue;
        }
        std::printf("figure log_writer_%s_ratio %.3f x\n", kind, ours / plain);
        double spd = find(std::string("spdlog_async_") + kind);
        if (spd > 0) std::printf("figure log_writer_vs_spdlog_%s_ratio %.3f x\n", kind, ours / spd);
    }
    return nResult;
}
