#include "sam/settings.h"

namespace orvane {

Settings settings;

}  // namespace orvane
