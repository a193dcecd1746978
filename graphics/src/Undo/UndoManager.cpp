// The undo history of one drawing document.

#include <GraphicsKit/Undo/UndoManager.h>

#include <GraphicsKit/Undo/Commond.h>

namespace Vel {
namespace GraphicsKit {

UndoManager* UndoManager::create() { return new UndoManager(); }

void UndoManager::destroy(UndoManager* manager) { delete manager; }

UndoManager::~UndoManager() { clearHistory(); }

void UndoManager::trimHistoryList()
{
    // A new command discards what could have been redone.
    while (static_cast<std::int32_t>(m_history.size()) > m_position + 1) {
        delete m_history.back();
        m_history.pop_back();
    }
    // The level is a bound, not a length to meet exactly: a lowered level
    // cuts the oldest commands until the new one ends the history at it.
    const std::int32_t keep = m_undoLevel > 1 ? m_undoLevel - 1 : 0;
    while (static_cast<std::int32_t>(m_history.size()) > keep) {
        delete m_history.front();
        m_history.erase(m_history.begin());
        --m_position;
    }
}

void UndoManager::addCommandToHistory(Commond* command)
{
    if (!command)
        return;
    trimHistoryList();
    m_history.push_back(command);
    ++m_position;
}

bool UndoManager::canUndo() const
{
    return m_position >= 0 && m_position <= static_cast<std::int32_t>(m_history.size()) - 1;
}

bool UndoManager::canRedo() const { return static_cast<std::int32_t>(m_history.size()) != m_position + 1; }

void UndoManager::undo()
{
    if (!canUndo())
        return;
    m_history[static_cast<std::size_t>(m_position)]->undo();
    --m_position;
}

void UndoManager::redo()
{
    if (!canRedo() || m_position + 1 < 0 || m_position + 1 >= static_cast<std::int32_t>(m_history.size()))
        return;
    m_history[static_cast<std::size_t>(m_position + 1)]->redo();
    ++m_position;
}

void UndoManager::clearHistory()
{
    for (Commond* command : m_history)
        delete command;
    m_history.clear();
    m_position = -1;
}

void UndoManager::dropCommandsOf(const DrawLayer* layer)
{
    for (std::size_t i = m_history.size(); i-- > 0;) {
        if (!m_history[i]->refersTo(layer))
            continue;
        delete m_history[i];
        m_history.erase(m_history.begin() + static_cast<std::ptrdiff_t>(i));
        if (static_cast<std::int32_t>(i) <= m_position)
            --m_position;
    }
}

} // namespace GraphicsKit
} // namespace Vel
