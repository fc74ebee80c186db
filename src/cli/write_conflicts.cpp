/*
 * Gathers the bits that the commands of a line claim and, before any of them runs, ends the line
 * with one error listing the clashes. The claims lists and the typed words share one index per
 * command, which is how a clash leads back to the text to quote.
 */
#include "cli/write_conflicts.h"

#include "core/fatal_error.h"
#include "ops/write_claims.h"

namespace orvex::cli {
namespace {

std::string quoted_words(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return "'" + text + "'";
}

}  // namespace

void refuse_commands_writing_same_bits(const std::vector<ParsedCommand>& commands,
                                       const std::vector<std::vector<std::string>>& words) {
    std::vector<std::vector<WriteClaim>> requests;
    std::size_t claiming = 0;
    for (const ParsedCommand& command : commands) {
        // Added even for a command without claims, since leaving one out would shift the later
        // indices.
        std::vector<WriteClaim>& claims = requests.emplace_back();
        if (!command.spec->claims) continue;
        try {
            // If this throws, the list stays empty and the command does not count as claiming.
            claims = command.spec->claims(command);
        } catch (const FatalError&) {
            // An argument it cannot place: the command refuses it itself when it runs.
        }
        if (!claims.empty()) ++claiming;
    }
    if (claiming < 2) return;
    const std::vector<ClaimClash> clashes = find_claim_clashes(requests);
    if (clashes.empty()) return;
    std::string text;
    for (const ClaimClash& clash : clashes) {
        // The earlier command's wording is added in brackets when it differs from the later one's.
        text += quoted_words(words.at(clash.later)) + " writes " + clash.later_what + ", which " +
                quoted_words(words.at(clash.earlier)) + " also writes" +
                (clash.earlier_what == clash.later_what ? "" : " (" + clash.earlier_what + ")") +
                ".\n";
    }
    throw FatalError(text +
                     "Two commands of one line must not write the same bits: the chip would hold "
                     "the OR of both values, which neither asked for (--force-write-always does "
                     "not change this). Give each block and field to one command. Nothing was "
                     "burned.");
}

}  // namespace orvex::cli
