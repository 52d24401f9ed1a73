#pragma once

namespace fw {

// How one sound plays. `priority` decides which sound a full group drops (the lowest goes first);
// the asset priority given to PlaySound only orders the loading.
struct PlaySoundParams
{
    float time = 0; // start offset, seconds
    bool muteInSoundGroup = false;
    bool loop = false;
    int priority = 0;
    float volumeInSoundGroup = 1; // 0..1, multiplied by the group's volume
    float fadeInSeconds = 0;
    float pitch = 1; // playback rate
    // Kept for callers that position sounds; playback here is 2D, so these do not change what is heard.
    float spatialBlend = 0;
    float maxDistance = 100;
};

} // namespace fw
