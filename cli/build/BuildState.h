// What a build remembers of the outputs it made, in one small file at the
// root of its outputs (`.texmill-state`): per output, the input it came
// from with that input's stamp and hash, the options that shaped it, the
// release that wrote it, and the output's own stamp and hash. The file is
// text, a version line and then one tab-separated line per output, names
// escaped (\t, \n, \\). It is a cache of facts, never the only copy of
// anything: a missing, unreadable, corrupt or other-version file loads as
// empty, and then every output is simply made again. Saving replaces it
// atomically, so a run killed while saving leaves the old file whole.
#pragma once

#include <map>
#include <string>

#include "cli/build/ContentHash.h"

namespace texmill {

inline constexpr const char* kBuildStateName = ".texmill-state";

struct OutputRecord {
    // The input's path relative to the state's folder.
    std::string input;
    FileStamp inputStamp;
    std::string inputHash;
    // The options that shape the bytes, as a command line would give them.
    std::string options;
    std::string release;
    FileStamp outputStamp;
    std::string outputHash;

    bool operator==(const OutputRecord&) const = default;
};

class BuildState {
public:
    // The state kept in `folder`; empty when there is none or it is not one
    // this release reads.
    static BuildState Load(const std::string& folder);

    const std::string& folder() const { return folder_; }
    // Outputs by their paths relative to the folder.
    const std::map<std::string, OutputRecord>& records() const { return records_; }
    const OutputRecord* find(const std::string& output) const;
    void put(const std::string& output, const OutputRecord& record);
    void erase(const std::string& output);

    // Writes the file when anything changed since it was loaded; throws
    // CommandError when it cannot.
    void save();

private:
    std::string folder_;
    std::map<std::string, OutputRecord> records_;
    bool changed_ = false;
};

// The state's text, and back; Parse returns nullopt for anything but a
// well-formed file of this version.
std::string StateText(const std::map<std::string, OutputRecord>& records);
std::optional<std::map<std::string, OutputRecord>> ParseStateText(const std::string& text);

}  // namespace texmill
