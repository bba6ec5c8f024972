#include "cli/CliThumbnail.h"

namespace texmill {

int runThumbnail(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
    err << "texmill-cli: thumbnail is not available yet\n";
    return 2;
}

}  // namespace texmill
