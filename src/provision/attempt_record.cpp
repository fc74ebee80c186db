/*
 * Turns an attempt record into the text the store keeps and back, and computes the hash that links
 * it to the record before. The list fields become JSON columns through record_columns, and
 * chain_hash then covers those texts together with the plain fields, so the columns must be made
 * first and hashed exactly as stored. read_record_columns reverses the step and reports malformed
 * data as a StoreError. The remaining functions supply times in one sortable form and default
 * names for station and operator.
 */
#include "provision/attempt_record.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>
#include <vector>

#include "efuse/util.h"
#include "provision/database.h"
#include "sign/libcrypto.h"

namespace orvex::provision {
namespace {

using nlohmann::json;

// Each value is a two-element array, not an object member, so the order and any repeated names
// survive.
json named_values(const std::vector<NamedValue>& values) {
    json list = json::array();
    for (const NamedValue& value : values) list.push_back({value.name, value.value});
    return list;
}

// at() throws a json::exception on a missing or wrongly shaped element, which read_record_columns
// turns into a StoreError.
std::vector<NamedValue> named_values(const json& list) {
    std::vector<NamedValue> values;
    for (const json& pair : list) {
        values.push_back({pair.at(0).get<std::string>(), pair.at(1).get<std::string>()});
    }
    return values;
}

// Parsing is wrapped here so that the error can name the column whose text is not JSON.
json parse_column(const std::string& text, const char* column) {
    try {
        return json::parse(text);
    } catch (const json::exception&) {
        throw StoreError(std::string("A record's ") + column + " is not of the store's form");
    }
}

}  // namespace

std::string sha256_hex(std::string_view data) {
    const sign::Libcrypto& crypto = sign::libcrypto();
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    // Success needs both a return of 1 and a full 32-byte length, so a short digest is never
    // returned.
    if (crypto.EVP_Digest(data.data(), data.size(), digest.data(), &length, crypto.EVP_sha256(),
                          nullptr) != 1 ||
        length != digest.size()) {
        throw FatalError("SHA-256 failed in OpenSSL's libcrypto");
    }
    return hexify(digest);
}

RecordColumns record_columns(const AttemptRecord& record) {
    json allocated = json::array();
    for (const AllocatedValue& value : record.allocated) {
        allocated.push_back({{"pool", value.pool}, {"value", value.value}});
    }
    json keys = json::array();
    for (const BurnedKey& key : record.burned_keys) {
        keys.push_back(
            {{"block", key.block}, {"purpose", key.purpose}, {"fingerprint", key.fingerprint}});
    }
    json escrow = json::array();
    for (const EscrowBlob& blob : record.escrow) {
        escrow.push_back({{"block", blob.block}, {"cms", blob.cms}});
    }
    // Fields and keys share one column, as an object with two lists; read_record_columns expects
    // both names.
    const json burned = {{"fields", named_values(record.burned_fields)}, {"keys", keys}};
    // Text that is not UTF-8 is kept with replacement characters: the columns are JSON.
    const auto text = [](const json& value) {
        return value.dump(-1, ' ', false, json::error_handler_t::replace);
    };
    // The braces fill RecordColumns by position: identity, allocated, burned, escrow. All four are
    // strings, so a swapped pair would still compile.
    return {text(named_values(record.identity)), text(allocated), text(burned), text(escrow)};
}

void read_record_columns(const RecordColumns& columns, AttemptRecord& record) {
    try {
        record.identity = named_values(parse_column(columns.identity, "identity"));
        // The lists are cleared before they are refilled, so a reused record keeps no old entries.
        // After an exception the record may be filled only in part.
        record.allocated.clear();
        for (const json& value : parse_column(columns.allocated, "allocated values")) {
            record.allocated.push_back(
                {value.at("pool").get<std::string>(), value.at("value").get<std::string>()});
        }
        const json burned = parse_column(columns.burned, "burned values");
        record.burned_fields = named_values(burned.at("fields"));
        record.burned_keys.clear();
        for (const json& key : burned.at("keys")) {
            record.burned_keys.push_back({key.at("block").get<std::string>(),
                                          key.at("purpose").get<std::string>(),
                                          key.at("fingerprint").get<std::string>()});
        }
        record.escrow.clear();
        for (const json& blob : parse_column(columns.escrow, "escrow")) {
            record.escrow.push_back(
                {blob.at("block").get<std::string>(), blob.at("cms").get<std::string>()});
        }
    } catch (const json::exception&) {
        // Text that parses as JSON but lacks a name or holds another type ends up here.
        throw StoreError("A record's values are not of the store's form");
    }
}

std::string chain_hash(std::int64_t sequence, const std::string& previous_hash,
                       const AttemptRecord& record, const RecordColumns& columns) {
    // Each field as its length and its bytes: no two records have the same text.
    std::string text;
    // The order of this list is part of the hash: adding, removing or moving a field changes the
    // hash of records already stored.
    for (const std::string* field :
         {&previous_hash, &record.started, &record.ended, &record.station, &record.operator_name,
          &record.program_version, &record.manifest_path, &record.manifest_sha256, &record.board,
          &columns.identity, &columns.allocated, &columns.burned, &columns.escrow, &record.result,
          &record.error}) {
        // The values "ab" and "c" give "2:ab;1:c;", while "a" and "bc" give "1:a;2:bc;", although
        // joined plainly both would read "abc".
        text += std::to_string(field->size()) + ":" + *field + ";";
    }
    return sha256_hex(std::to_string(sequence) + ";" + text);
}

std::string now_utc() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps only the part within the second: 5123 ms since the epoch leaves 123.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    // gmtime_r fills the caller's own tm, where gmtime would share one between threads.
    gmtime_r(&seconds, &utc);
    char text[64];
    // Zero-padded parts of fixed width make the order of the texts the order of the times, for
    // years of four digits.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(milliseconds));
    return text;
}

std::string normalised_time(const std::string& text) {
    // The optional groups are nested: a fraction needs seconds, and a time of day needs both hours
    // and minutes. The pattern is compiled once, on the first call.
    static const std::regex form(
        R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(\.\d{1,3})?)?)?Z?)");
    std::smatch parts;
    if (!std::regex_match(text, parts, form)) {
        throw std::invalid_argument("'" + text +
                                    "' is not a time in UTC such as 2027-01-03 or "
                                    "2027-01-03T09:41:05Z");
    }
    // An unmatched group gives the caller's default, so the conversions below always get digits.
    const auto part = [&parts](int index, const char* absent) {
        return parts[index].matched ? parts[index].str() : std::string(absent);
    };
    const int month = std::stoi(parts[2].str());
    const int day = std::stoi(parts[3].str());
    // The pattern has checked only the number of digits; the ranges are checked here. Second 60
    // passes, as in a leap second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || std::stoi(part(4, "0")) > 23 ||
        std::stoi(part(5, "0")) > 59 || std::stoi(part(6, "0")) > 60) {
        throw std::invalid_argument("'" + text + "' is not a valid time");
    }
    // The fraction is filled to a point and three digits: ".5" becomes ".500", and an absent one,
    // starting as ".", becomes ".000".
    std::string fraction = part(7, ".");
    fraction.resize(4, '0');
    return parts[1].str() + "-" + parts[2].str() + "-" + parts[3].str() + "T" + part(4, "00") +
           ":" + part(5, "00") + ":" + part(6, "00") + fraction + "Z";
}

std::string default_station() {
    char name[256] = {};
    // The buffer starts as zeros and its last byte is withheld from the call, so a name cut short
    // is still terminated.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
    return name;
}

std::string default_operator() {
    // getpwuid_r: the runs of a station's ports ask at the same time.
    passwd entry{};
    passwd* user = nullptr;
    std::vector<char> buffer(16384);
    // A return of 0 with a null `user` means that no entry exists for the id, so both are tested.
    // The name points into `buffer` and is copied into the returned string before the buffer is
    // freed.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &user) == 0 &&
        user != nullptr && user->pw_name != nullptr) {
        return user->pw_name;
    }
    // Without a user entry, the effective user id stands in as a number.
    return std::to_string(geteuid());
}

}  // namespace orvex::provision
