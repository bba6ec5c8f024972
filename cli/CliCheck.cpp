// Presents the findings of CheckTexture: in plain text one line per finding,
// "FILE: error level-size-mismatch: sentence", or "FILE: ok" when there are
// only notes, which follow it ("FILE: note packed-level: ..."); with --json one
// object per file, findings in the order found, "level" null for findings
// about the file as a whole. A file that cannot be read is reported on
// stderr (and as an "error" object in JSON) and counts as failed. The name
// only helps where the content does not say which format a file is.
#include "cli/CliCheck.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "cli/CliArguments.h"
#include "cli/CliHelp.h"
#include "cli/CliInputs.h"
#include "cli/CliText.h"
#include "codecs/check/TextureCheck.h"
#include "util/CommandError.h"
#include "util/InputFile.h"

namespace texmill {

namespace {

NamedAs namedAs(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos) {
        return NamedAs::Unknown;
    }
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "ptx") {
        return NamedAs::Ptx;
    }
    return extension == "dds" ? NamedAs::Dds : NamedAs::Unknown;
}

void printPlain(const std::string& file, const std::vector<Finding>& findings, std::ostream& out) {
    const std::string name = plainText(file);
    if (!HasFault(findings)) {
        out << name << ": ok\n";
    }
    for (const Finding& finding : findings) {
        out << name << ": " << SeverityName(finding.severity) << ' ' << FindingName(finding.kind)
            << ": " << finding.text << '\n';
    }
}

void printJson(const std::string& file, const std::vector<Finding>& findings, std::ostream& out) {
    out << "{\"file\": " << jsonString(file) << ", \"findings\": [";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& finding = findings[i];
        out << (i == 0 ? "" : ", ") << "{\"severity\": \"" << SeverityName(finding.severity)
            << "\", \"id\": \"" << FindingName(finding.kind) << "\", \"level\": ";
        if (finding.level) {
            out << *finding.level;
        } else {
            out << "null";
        }
        out << ", \"text\": " << jsonString(finding.text) << '}';
    }
    out << "]}\n";
}

}  // namespace

int RunCheck(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
             std::ostream& err) {
    TextureFileArguments parsed;
    if (const std::optional<int> ended =
            ParseTextureFileArguments("check", kCheckHelp, arguments, in, out, err, parsed)) {
        return *ended;
    }
    const bool json = parsed.json;
    const std::vector<InputEntry>& entries = parsed.files;
    int status = kExitDone;
    for (const InputEntry& entry : entries) {
        const std::string& file = entry.path;
        try {
            if (entry.failure) {
                throw CommandError(*entry.failure);
            }
            InputFile input(file);
            const std::vector<Finding> findings = CheckTexture(input, namedAs(file));
            if (json) {
                printJson(file, findings, out);
            } else {
                printPlain(file, findings, out);
            }
            if (HasError(findings)) {
                status = kExitFailed;
            }
        } catch (const std::exception& error) {
            status = kExitFailed;
            const std::string message = failureText(file, error);
            err << plainText(message) << '\n';
            if (json) {
                out << "{\"file\": " << jsonString(file) << ", \"error\": " << jsonString(message)
                    << "}\n";
            }
        }
    }
    return status;
}

}  // namespace texmill
