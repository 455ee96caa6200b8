#pragma once

// What a view can show for a picture's display thumbnail.
enum class ThumbnailState {
    Loading, // not fetched yet (or dropped from the memory cache): it comes
    Ready,   // the decoded thumbnail is at hand
    Missing, // the picture has none and none can be made: it never comes
};
