// ALSA's own error lines. libasound prints every step of a failed device look-up on standard
// error by itself ("ALSA lib confmisc.c:855:(parse_card) cannot find card '0'" and seven more on
// a machine without a sound card) before SDL reports that the device could not be opened, and
// the player's one warning says all of that already.
#pragma once

namespace velto::audio {

// Sends libasound's error lines to the debug-level log (target "veltoaudio::alsa") instead of
// standard error. The library is opened here when it is there (SDL opens the same one later),
// never linked; without it nothing happens. Once per process; later calls do nothing.
void quiet_alsa_messages();

}  // namespace velto::audio
