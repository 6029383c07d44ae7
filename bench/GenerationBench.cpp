// Time of one generation as the program performs it, and of the per-cell
// neighbor count that the generation step no longer calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Field.h"
#include "Generation.h"

namespace {

constexpr unsigned FieldSeed = 20240501;

// A random field on the 100 x 100 torus loses most of its activity within a few
// thousand generations; going back to the starting field this often keeps every
// timed generation a busy one.
constexpr std::int64_t RestorePeriod = 1000;

constexpr std::int64_t CellsPerField = std::int64_t{FieldSize} * FieldSize;

CellBuffer Pristine;

// A half-full random field, the same on every run, kept in Pristine as well.
void FillSeededField() {
    std::srand(FieldSeed);
    FillField(FillRandom);
    Iteration = 0;
    std::copy(&Cells[0][0], &Cells[0][0] + CellsPerField, &Pristine[0][0]);
}

void RestoreField() {
    std::copy(&Pristine[0][0], &Pristine[0][0] + CellsPerField, &Cells[0][0]);
    Iteration = 0;
}

void StepOnce() {
    ++Iteration;
    ComputeNextGeneration();
    CommitGeneration();
}

void BM_Generation(benchmark::State& state) {
    FillSeededField();
    std::int64_t sinceRestore = 0;
    for (auto _ : state) {
        if (sinceRestore == RestorePeriod) {
            state.PauseTiming();
            RestoreField();
            sinceRestore = 0;
            state.ResumeTiming();
        }
        StepOnce();
        ++sinceRestore;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CellsPerField);
}
BENCHMARK(BM_Generation);

// The two halves of a generation on their own, to show where its time goes.
void BM_ComputeNextGeneration(benchmark::State& state) {
    FillSeededField();
    for (auto _ : state) {
        ComputeNextGeneration();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CellsPerField);
}
BENCHMARK(BM_ComputeNextGeneration);

void BM_CommitGeneration(benchmark::State& state) {
    FillSeededField();
    ComputeNextGeneration();
    for (auto _ : state) {
        CommitGeneration();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CellsPerField);
}
BENCHMARK(BM_CommitGeneration);

// CountNeighbors for every cell of the field, cell by cell through SweepX and
// SweepY: the literal way of counting, for comparison with the column sums.
void BM_CountNeighborsEveryCell(benchmark::State& state) {
    FillSeededField();
    for (auto _ : state) {
        std::int32_t total = 0;
        for (SweepX = 0; SweepX < FieldSize; ++SweepX) {
            for (SweepY = 0; SweepY < FieldSize; ++SweepY) {
                total += CountNeighbors();
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * CellsPerField);
}
BENCHMARK(BM_CountNeighborsEveryCell);

}  // namespace
