// The clock the host's files keep their times by (a disk saved a second after
// its last write, a printer that failed tried again a second later): the
// host's monotonic clock, in seconds. A face that runs apart from the host's
// time (headless) sets its own, so a run is the same on every machine.
#pragma once

namespace orvane {

double host_seconds();
extern double (*files_seconds)();

}  // namespace orvane
