// Times the stages of the pipeline one by one on the generated shapes:
// parse, reduce, calculate_parse_tree (on the tree as parsed, so that it
// walks the whole tree) and delete_tree.
//
// The sizes come from the environment, so that they can be raised without a
// rebuild once reduction scales:
//   QUORVEX_BENCH_N         sizes for parse, calculate and delete
//   QUORVEX_BENCH_REDUCE_N  sizes for reduce
// each a comma-separated list, e.g. QUORVEX_BENCH_N=1000,100000,1000000.
#include "shapes.h"

#include "eval.h"
#include "grammar.h"
#include "node.h"
#include "reduce.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace quorvex_bench;

std::vector<std::size_t> sizes(const char *variable, const char *fallback) {
  const char *text = std::getenv(variable);
  if (!text || !*text)
    text = fallback;
  std::vector<std::size_t> out;
  std::string s(text);
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t comma = s.find(',', start);
    if (comma == std::string::npos)
      comma = s.size();
    std::string item = s.substr(start, comma - start);
    if (!item.empty()) {
      unsigned long long v = std::strtoull(item.c_str(), nullptr, 10);
      if (v > 0)
        out.push_back(static_cast<std::size_t>(v));
    }
    start = comma + 1;
  }
  return out;
}

// The formulas of an input, one per line.
std::vector<std::string> formulas(const Input &in) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < in.text.size()) {
    std::size_t end = in.text.find('\n', start);
    if (end == std::string::npos)
      end = in.text.size();
    if (end > start)
      out.push_back(in.text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<quorvex::Node *> parse_all(const std::vector<std::string> &texts) {
  std::vector<quorvex::Node *> trees;
  trees.reserve(texts.size());
  for (const std::string &t : texts)
    trees.push_back(quorvex::parse(t));
  return trees;
}

void delete_all(std::vector<quorvex::Node *> &trees) {
  for (quorvex::Node *t : trees)
    quorvex::delete_tree(t);
  trees.clear();
}

void report(benchmark::State &state, const Input &in) {
  state.counters["nodes"] = static_cast<double>(in.nodes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(in.nodes));
}

void bm_parse(benchmark::State &state, const Shape &shape) {
  Input in = shape.make(static_cast<std::size_t>(state.range(0)));
  std::vector<std::string> texts = formulas(in);
  std::vector<quorvex::Node *> trees;
  for (auto _ : state) {
    trees = parse_all(texts);
    benchmark::DoNotOptimize(trees.data());
    state.PauseTiming();
    delete_all(trees);
    state.ResumeTiming();
  }
  report(state, in);
}

void bm_reduce(benchmark::State &state, const Shape &shape) {
  Input in = shape.make(static_cast<std::size_t>(state.range(0)));
  std::vector<std::string> texts = formulas(in);
  std::vector<quorvex::Node *> trees;
  for (auto _ : state) {
    state.PauseTiming();
    trees = parse_all(texts);
    state.ResumeTiming();
    for (quorvex::Node *t : trees)
      quorvex::reduce(t);
    benchmark::ClobberMemory();
    state.PauseTiming();
    delete_all(trees);
    state.ResumeTiming();
  }
  report(state, in);
}

void bm_calculate(benchmark::State &state, const Shape &shape) {
  Input in = shape.make(static_cast<std::size_t>(state.range(0)));
  std::vector<quorvex::Node *> trees = parse_all(formulas(in));
  for (auto _ : state) {
    long double total = 0;
    for (const quorvex::Node *t : trees)
      total += quorvex::calculate_parse_tree(t);
    benchmark::DoNotOptimize(total);
  }
  delete_all(trees);
  report(state, in);
}

void bm_delete(benchmark::State &state, const Shape &shape) {
  Input in = shape.make(static_cast<std::size_t>(state.range(0)));
  std::vector<std::string> texts = formulas(in);
  std::vector<quorvex::Node *> trees;
  for (auto _ : state) {
    state.PauseTiming();
    trees = parse_all(texts);
    state.ResumeTiming();
    delete_all(trees);
  }
  report(state, in);
}

// Reduction's sizes can be set apart from the others, so that a slow shape
// can be measured at sizes it can afford.
const bool registered = [] {
  struct Stage {
    const char *name;
    void (*run)(benchmark::State &, const Shape &);
    const char *variable;
    const char *fallback;
  };
  const Stage stages[] = {
      {"parse", bm_parse, "QUORVEX_BENCH_N", "1000,10000,100000"},
      {"reduce", bm_reduce, "QUORVEX_BENCH_REDUCE_N", "1000,10000,100000"},
      {"calculate_parse_tree", bm_calculate, "QUORVEX_BENCH_N",
       "1000,10000,100000"},
      {"delete_tree", bm_delete, "QUORVEX_BENCH_N", "1000,10000,100000"},
  };
  for (const Stage &stage : stages) {
    std::vector<std::size_t> ns = sizes(stage.variable, stage.fallback);
    for (const Shape &shape : shapes()) {
      std::string name = std::string(stage.name) + "/" + shape.name;
      auto *b = benchmark::RegisterBenchmark(
          name.c_str(),
          [run = stage.run, &shape](benchmark::State &st) { run(st, shape); });
      for (std::size_t n : ns)
        b->Arg(static_cast<std::int64_t>(n));
      b->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

} // namespace
