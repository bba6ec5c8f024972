/*
 * Compares a step with its record one question at a time and stops at the first difference, so the
 * order of the checks decides which reason is given. The copy in kept collects moved stamps whose
 * bytes proved unchanged, and it is handed back only if it differs from the record.
 */
#include "cli/build/Staleness.h"

namespace texmill {

Verdict Judge(const OutputStep& step, const OutputRecord* record, bool force) {
    Verdict verdict;
    // Taken before the early returns, so a new or forced verdict carries the input's stamp too.
    verdict.inputStamp = StampOf(step.inputPath);
    if (force) {
        verdict.why = Staleness::Forced;
        return verdict;
    }
    if (record == nullptr || record->input != step.recordedInput) {
        verdict.why = Staleness::New;
        return verdict;
    }
    const std::optional<FileStamp> outputStamp = StampOf(step.outputPath);
    if (!outputStamp) {
        verdict.why = Staleness::OutputMissing;
        return verdict;
    }
    if (record->release != step.release) {
        verdict.why = Staleness::ProgramChanged;
        return verdict;
    }
    if (record->options != step.options) {
        verdict.why = Staleness::OptionsChanged;
        return verdict;
    }
    OutputRecord kept = *record;
    if (!verdict.inputStamp || *verdict.inputStamp != record->inputStamp) {
        verdict.inputHash = HashOfFile(step.inputPath);
        // An input without a stamp ends as InputChanged whatever its hash.
        if (!verdict.inputStamp || verdict.inputHash != record->inputHash) {
            verdict.why = Staleness::InputChanged;
            return verdict;
        }
        kept.inputStamp = *verdict.inputStamp;
    }
    if (*outputStamp != record->outputStamp) {
        if (HashOfFile(step.outputPath) != record->outputHash) {
            verdict.why = Staleness::OutputChanged;
            return verdict;
        }
        kept.outputStamp = *outputStamp;
    }
    verdict.why = Staleness::UpToDate;
    if (!(kept == *record)) {
        verdict.refreshed = kept;
    }
    return verdict;
}

}  // namespace texmill
