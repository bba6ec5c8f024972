#include "cli/CliBatch.h"

namespace texmill {

bool IsBatchConvert(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--to") {
            return true;
        }
    }
    return false;
}

int runBatch(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
    err << "texmill-cli: batch is not available yet\n";
    return 2;
}

}  // namespace texmill
