#include "cli/CliCheck.h"

namespace texmill {

int runCheck(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
    err << "texmill-cli: check is not available yet\n";
    return 2;
}

}  // namespace texmill
