#pragma once
// What the process needs settled before the application starts.

// - A file-size limit (a quota, ulimit -f) makes a write fail with "File too
//   large", which the writer reports and cleans up after, instead of ending
//   the process with SIGXFSZ and leaving a temporary file behind.
// - Large blocks (decoded photos, texture buffers) are mapped on their own and
//   go back to the system when freed. glibc would otherwise raise its mapping
//   threshold after the first such block is freed and take later ones from
//   its heaps, one per worker thread, which never shrink: memory would climb
//   with every photo picked.
void prepareProcess();
