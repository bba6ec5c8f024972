/*
 * Hands every caller the same static store, built on first call.
 */
#include "FuzzStore.h"

namespace texmill {

ImageStore& FuzzStore() {
    static ImageStore store;
    return store;
}

}  // namespace texmill
