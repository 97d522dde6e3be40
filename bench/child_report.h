#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/util/error.h"

namespace vorla::bench {

// Figures by name, as a measuring child reports them.
using Report = std::map<std::string, double>;

// The child's side: prints `report` on standard output as "name value" lines.
void print_report(const Report& report);

// Runs this program again with `arguments` (after the program's name), reads the report it
// prints, and adds its peak memory as "peak_MiB". Fails when it does not exit with 0.
Result<Report> run_child_report(const std::vector<std::string>& arguments);

}  // namespace vorla::bench
