// One settings write as a dialog's OK makes it, on the GUI thread: the call
// returns only once the value is on the disk, so the figure is mostly the
// cost of the disk's syncs.

#include "settings/modregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_RegWriteString(benchmark::State &state)
{
    // Beside the user's own settings rather than in the temporary folder,
    // which may be a tmpfs where a sync costs nothing.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config);
    QTemporaryDir dir(config + QStringLiteral("/ondavel-bench-XXXXXX"));
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder in the configuration folder");
        return;
    }
    RegUseFolder(dir.path());
    // The store and its key exist, as they do once the program has started.
    if (RegWriteString(kKeyVolume, QStringLiteral("Volume"), QStringLiteral("127")) != 0) {
        state.SkipWithError("the store cannot be written");
        return;
    }
    int value = 0;
    for (auto _ : state) {
        const std::int32_t rc = RegWriteString(kKeyVolume, QStringLiteral("Volume"), QString::number(value));
        if (rc != 0) {
            state.SkipWithError("a write failed");
            break;
        }
        value = (value + 1) % 128;
    }
    RegUseFolder(QString());
}
BENCHMARK(BM_RegWriteString)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
