/*
 * Plays square-wave tones through ALSA. Sound sets the pitch and opens the device when needed,
 * Delay makes and writes the samples while it keeps the time, and NoSound cuts off what is still
 * queued. They share hertz_, where 0 means silence.
 */
#include "platform/speaker.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr unsigned kRate = 22050;
constexpr unsigned kLatencyUs = 40000;

// ALSA prints its complaints to stderr, which would land on the text
// screen: a missing device is not worth a word.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

Speaker::~Speaker() {
  if (pcm_) snd_pcm_close(static_cast<snd_pcm_t*>(pcm_));
}

bool Speaker::Open() {
  if (tried_) return pcm_ != nullptr;
  // Set before the attempt, so that a missing device is tried once and not at each tone.
  tried_ = true;
  snd_lib_error_set_handler(Quiet);
  snd_pcm_t* pcm = nullptr;
  // Non-blocking here, so that a busy device fails at once; blocking afterwards, so that the
  // writes in Delay wait for room.
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  snd_pcm_nonblock(pcm, 0);
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, kLatencyUs) < 0) {
    snd_pcm_close(pcm);
    return false;
  }
  pcm_ = pcm;
  return true;
}

void Speaker::Sound(int hertz) {
  hertz_ = hertz > 0 ? hertz : 0;
  // The drop in NoSound stops the stream, which must be prepared again before it takes samples.
  if (hertz_ && Open()) snd_pcm_prepare(static_cast<snd_pcm_t*>(pcm_));
}

void Speaker::NoSound() {
  if (hertz_ && pcm_) snd_pcm_drop(static_cast<snd_pcm_t*>(pcm_));
  hertz_ = 0;
}

void Speaker::Delay(int milliseconds) {
  if (milliseconds <= 0) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  if (hertz_ && pcm_) {
    // A square wave like the speaker's, written in pieces of 10 ms.
    auto* pcm = static_cast<snd_pcm_t*>(pcm_);
    const unsigned total = kRate * static_cast<unsigned>(milliseconds) / 1000;
    std::vector<short> piece(kRate / 100);
    for (unsigned done = 0; done < total;) {
      const unsigned n = std::min<unsigned>(static_cast<unsigned>(piece.size()), total - done);
      for (unsigned i = 0; i < n; ++i) {
        piece[i] = phase_ < 0.5 ? 6000 : -6000;
        // At 441 Hz the phase grows by 0.02 a sample, 50 samples to a period. It is kept between
        // calls, so a tone held over several Delays runs on without a jump.
        phase_ += static_cast<double>(hertz_) / kRate;
        if (phase_ >= 1) phase_ -= 1;
      }
      snd_pcm_sframes_t written = snd_pcm_writei(pcm, piece.data(), n);
      // Recovery gives 0 on success and the piece counts as done; a failed one ends the writing,
      // not the wait.
      if (written < 0) written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
      if (written < 0) break;
      done += n;
    }
  }
  // Writes return before the last samples are heard, and without a device there are none: the
  // deadline taken at the start covers both.
  std::this_thread::sleep_until(until);
}

}  // namespace platform
