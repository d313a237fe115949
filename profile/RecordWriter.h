#pragma once
// Writes one stored record (a key of the settings store) and keeps it when the store refuses it
// (another program holds the file, a full disk): the text waits in memory and is written again
// a second later, and the player hears of it once, one log line and one notice, until a write
// goes through again. Main thread only.

#include <cstdint>
#include <string>

class RecordWriter
{
public:
    // Frames between two tries of a waiting record.
    static constexpr uint64_t RETRY_FRAMES = 60;

    explicit RecordWriter(const char* key) : m_key(key) {}

    // Writes `text` now; false when it could not be written, and it then waits for Retry.
    bool Write(std::string text);
    // Called once a frame: writes the waiting text again once its time has come.
    void Retry();
    // A record is waiting to be written.
    bool Pending() const { return m_pending; }

private:
    const char* m_key;
    std::string m_waiting;
    bool m_pending = false;
    bool m_told = false; // the player has been told of the current run of failures
    uint64_t m_nextTryFrame = 0;
};
