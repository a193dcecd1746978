#pragma once

// The history of one drawing document: commands oldest first, the index of
// the last one done (-1 for none) and the undo level, the longest the
// history grows. A new command drops every redo entry.

#include <cstdint>
#include <vector>

namespace Vel {
namespace GraphicsKit {

class Commond;
class DrawLayer;

class UndoManager {
public:
    static UndoManager* create();
    // Null is ignored.
    static void destroy(UndoManager* manager);

    // Copies would share the commands.
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;
    ~UndoManager();

    // The history owns the command from then on; null is ignored.
    void addCommandToHistory(Commond* command);
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    void clearHistory();
    std::int32_t getUndoLevel() const { return m_undoLevel; }
    void setUndoLevel(std::int32_t level) { m_undoLevel = level; }
    std::size_t getHistoryCount() const { return m_history.size(); }
    std::int32_t getCurrentPosition() const { return m_position; }
    // Destroys every command that refers to the layer, which is about to go.
    void dropCommandsOf(const DrawLayer* layer);

private:
    UndoManager() = default;
    void trimHistoryList();

    std::vector<Commond*> m_history;
    std::int32_t m_position = -1;
    std::int32_t m_undoLevel = 20;
};

} // namespace GraphicsKit
} // namespace Vel
