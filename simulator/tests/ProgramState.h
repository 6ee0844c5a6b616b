#pragma once
// The state file the simulator under test writes: "key value" lines, read by the end-to-end tests
// and the start-up benchmark.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace sim_test {

// The values by key. A key the program never wrote reads as NaN, which equals and orders with no
// number: a check on a probe that stopped writing fails instead of reading 0.
class ProgramState {
  public:
    double operator[](const std::string& key) const {
        const auto it = values_.find(key);
        return it == values_.end() ? std::nan("") : it->second;
    }
    std::size_t count(const std::string& key) const { return values_.count(key); }
    bool empty() const { return values_.empty(); }
    void Set(const std::string& key, double value) { values_[key] = value; }

  private:
    std::map<std::string, double> values_;
};

// Empty when the file is missing.
inline ProgramState ReadProgramState(const std::filesystem::path& file) {
    ProgramState s;
    std::ifstream in(file);
    std::string key;
    double value = 0;
    while (in >> key >> value)
        s.Set(key, value);
    return s;
}

} // namespace sim_test
