// The speaker of the classic runtime: Sound starts a tone, NoSound ends it,
// Delay waits, playing the tone meanwhile. Tones go to the sound device
// through ALSA when there is one; without a device the calls stay silent,
// and Delay still waits. The device is opened at the first tone and closed
// with the object.
#pragma once

namespace platform {

class Speaker {
 public:
  Speaker() = default;
  ~Speaker();
  void Sound(int hertz);
  void NoSound();
  void Delay(int milliseconds);

  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

 private:
  bool Open();
  void* pcm_ = nullptr;  // the ALSA handle; kept opaque so callers need no ALSA header
  bool tried_ = false;
  int hertz_ = 0;
  double phase_ = 0;
};

}  // namespace platform
