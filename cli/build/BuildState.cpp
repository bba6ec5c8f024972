/*
 * Turns a map of output records into text and back, and keeps that text in a file inside one
 * folder. Load reads the file through ParseStateText, put and erase edit the map in memory, and
 * save writes the result of StateText. The changed_ flag ties them together: edits set it, and
 * save does nothing while it is false. Reading is all or nothing, so one bad line discards the
 * records of the whole text.
 */
#include "cli/build/BuildState.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "util/AtomicFileSink.h"

namespace texmill {

namespace {

// ParseStateText compares the whole first line with this, so changing it makes texts written
// before count as unreadable.
constexpr std::string_view kHeader = "texmill-state 1";

// The fields of a line, in this order.
enum Field {
    // StateText writes the fields in this order by hand, and parseStamp expects size, modified,
    // device and inode side by side. A change here has to be matched in both.
    kOutput,
    kInput,
    kInputSize,
    kInputModified,
    kInputDevice,
    kInputInode,
    kInputHash,
    kOptions,
    kRelease,
    kOutputSize,
    kOutputModified,
    kOutputDevice,
    kOutputInode,
    kOutputHash,
    kFieldCount
};

// After this a raw tab or newline can only be a separator, which lets the parser split before it
// unescapes. The backslash is escaped too, so a name holding a real backslash and a t does not
// come back as a tab.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the text is rejected, as it is for
        // an unknown escape below.
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole field: "12x" stops at the x and fails, as do an empty field
    // and a value too large for the type.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Ends with a tab, so the caller appends the next field directly.
void appendStamp(std::string& line, const FileStamp& stamp) {
    line += std::to_string(stamp.size) + "\t" + std::to_string(stamp.modifiedNs) + "\t" +
            std::to_string(stamp.device) + "\t" + std::to_string(stamp.inode) + "\t";
}

bool parseStamp(const std::vector<std::string_view>& fields, int first, FileStamp& stamp) {
    return parseNumber(fields[first], stamp.size) &&
           parseNumber(fields[first + 1], stamp.modifiedNs) &&
           parseNumber(fields[first + 2], stamp.device) &&
           parseNumber(fields[first + 3], stamp.inode);
}

std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        // For the last field tab is npos, and substr cuts the huge count down to the end of the
        // line. An empty line gives one empty field, and "a\t" gives two, the second empty.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

}  // namespace

// The map is sorted by output, so equal records give equal text whatever order they were put in.
std::string StateText(const std::map<std::string, OutputRecord>& records) {
    std::string text(kHeader);
    text += "\n";
    for (const auto& [output, record] : records) {
        std::string line = escaped(output) + "\t" + escaped(record.input) + "\t";
        appendStamp(line, record.inputStamp);
        line += record.inputHash + "\t" + escaped(record.options) + "\t" + escaped(record.release) +
                "\t";
        appendStamp(line, record.outputStamp);
        line += record.outputHash + "\n";
        text += line;
    }
    return text;
}

std::optional<std::map<std::string, OutputRecord>> ParseStateText(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) {
        return std::nullopt;
    }
    std::map<std::string, OutputRecord> records;
    while (std::getline(lines, line)) {
        // The fields are views into line and hold only until the next getline; what goes into the
        // record is copied out of them.
        const std::vector<std::string_view> fields = split(line);
        if (fields.size() != kFieldCount) {
            return std::nullopt;
        }
        OutputRecord record;
        const std::optional<std::string> output = unescaped(fields[kOutput]);
        const std::optional<std::string> input = unescaped(fields[kInput]);
        const std::optional<std::string> options = unescaped(fields[kOptions]);
        const std::optional<std::string> release = unescaped(fields[kRelease]);
        if (!output || !input || !options || !release ||
            !parseStamp(fields, kInputSize, record.inputStamp) ||
            !parseStamp(fields, kOutputSize, record.outputStamp)) {
            return std::nullopt;
        }
        record.input = *input;
        record.inputHash = fields[kInputHash];
        record.options = *options;
        record.release = *release;
        record.outputHash = fields[kOutputHash];
        // emplace keeps the first record when an output appears twice.
        records.emplace(*output, std::move(record));
    }
    // A file cut short ends without its last line's end.
    if (!text.empty() && text.back() != '\n') {
        return std::nullopt;
    }
    return records;
}

BuildState BuildState::Load(const std::string& folder) {
    BuildState state;
    state.folder_ = folder;
    std::ifstream file(std::filesystem::path(folder) / kBuildStateName, std::ios::binary);
    // With no file changed_ stays false, so a run that records nothing does not create one.
    if (!file) {
        return state;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (std::optional<std::map<std::string, OutputRecord>> records = ParseStateText(text.str())) {
        state.records_ = std::move(*records);
    } else {
        // Rewritten whole at the end of the run.
        state.changed_ = true;
    }
    return state;
}

// The pointer refers into the map: it survives puts of other outputs but not the erase of this
// one, and a later put of the same output changes what it shows.
const OutputRecord* BuildState::find(const std::string& output) const {
    const auto found = records_.find(output);
    return found == records_.end() ? nullptr : &found->second;
}

void BuildState::put(const std::string& output, const OutputRecord& record) {
    OutputRecord& slot = records_[output];
    // Putting back an equal record leaves the flag alone, so a run in which nothing changed does
    // not rewrite the file.
    if (!(slot == record)) {
        slot = record;
        changed_ = true;
    }
}

void BuildState::erase(const std::string& output) {
    // The erase has to stand first: with changed_ on the left, a true flag would short-circuit and
    // leave the record in the map.
    changed_ = records_.erase(output) > 0 || changed_;
}

void BuildState::save() {
    if (!changed_) {
        return;
    }
    const std::string text = StateText(records_);
    AtomicFileSink sink((std::filesystem::path(folder_) / kBuildStateName).string(),
                        LinkAtTarget::Replace);
    sink.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    sink.commit();
    // Cleared only after the commit, so when writing throws, a later save tries again.
    changed_ = false;
}

}  // namespace texmill
