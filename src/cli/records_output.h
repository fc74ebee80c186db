#pragma once

#include <string>
#include <vector>

#include "provision/record_store.h"

// What the records commands print: tables for people, CSV and JSON for programs.
namespace orvex::cli {

std::string pool_status_table(const std::vector<provision::PoolStatus>& pools);
std::string record_list_table(const std::vector<provision::StoredRecord>& records);
std::string board_report(const std::string& board,
                         const std::vector<provision::Allocation>& allocations,
                         const std::vector<provision::StoredRecord>& records);
// One header line and one line per record (RFC 4180 quoting). Escrow blobs are named by block;
// the JSON export holds them whole.
std::string records_csv(const std::vector<provision::StoredRecord>& records);
std::string records_json(const std::vector<provision::StoredRecord>& records);

}  // namespace orvex::cli
