// The two versus mini boards: this player's follows his own removals and undos, the opponent's
// follows the turn records (or the computer opponent's moves). Each tile sprite carries its
// slot as a MiniTileTag, owned by the sprite and freed when the tile goes.
#include <algorithm>
#include <vector>

#include "board/StageData_mh.h"
#include "board/StageSolver_mh.h"
#include "engine/engine.h"
#include "scenes/mahjong/MiniBoard_mh.h"
#include "scenes/mahjong/PlayScene_mh.h"

namespace {

const char* const kMiniTileFrame = "game/mh/mini_card.webp";

void freeTag(engine::Node* tile) {
    delete static_cast<MiniTileTag*>(tile->getUserData());
    tile->setUserData(nullptr);
}

void addTile(engine::Node* board, std::vector<engine::Node*>* list, int floor, int row, int column) {
    if (board == nullptr || list == nullptr) return;
    engine::Sprite* tile = engine::Sprite::createFromFrameName(kMiniTileFrame);
    if (tile == nullptr) tile = engine::Sprite::create();
    tile->setPosition(miniboard::tilePosition(floor, row, column));
    tile->setUserData(new MiniTileTag{column, row, floor});
    board->addChild(tile, miniboard::tileZ(floor, row, column));
    list->push_back(tile);
}

// The first tile of the list with that slot goes; none: nothing.
void removeTile(std::vector<engine::Node*>* list, int floor, int row, int column) {
    if (list == nullptr) return;
    for (auto it = list->begin(); it != list->end(); ++it) {
        auto* tag = static_cast<MiniTileTag*>((*it)->getUserData());
        if (tag == nullptr || tag->floor != floor || tag->row != row || tag->column != column) continue;
        engine::Node* tile = *it;
        list->erase(it);
        freeTag(tile);
        tile->removeFromParent();
        return;
    }
}

void removeGiven(std::vector<engine::Node*>* list, engine::Node* tile) {
    if (list == nullptr || tile == nullptr) return;
    auto it = std::find(list->begin(), list->end(), tile);
    if (it == list->end()) return;
    list->erase(it);
    freeTag(tile);
    tile->removeFromParent();
}

void removeAll(std::vector<engine::Node*>* list) {
    if (list == nullptr) return;
    const std::vector<engine::Node*> tiles = *list;
    list->clear();
    for (engine::Node* tile : tiles) {
        freeTag(tile);
        tile->removeFromParent();
    }
}

}  // namespace

// The board anew from the loaded map: floor 7 down to 0, row 16 down to 0, column 16 down to 0.
void PlayScene_mh::fillMiniBoard(engine::Node* board, std::vector<engine::Node*>* list) {
    removeAll(list);
    if (board == nullptr) return;
    board->removeAllChildren();
    const StageData_mh* map = m_solver ? m_solver->stageData : nullptr;
    if (map == nullptr) return;
    for (int floor = StageData_mh::kFloors - 1; floor >= 0; --floor)
        for (int row = StageData_mh::kRows - 1; row >= 0; --row)
            for (int column = StageData_mh::kCols - 1; column >= 0; --column)
                if (map->slotMap[floor][row][column] != 0) addTile(board, list, floor, row, column);
}

void PlayScene_mh::initMultiMyBoard() { fillMiniBoard(m_myMiniBoard, m_myBoardTiles); }

void PlayScene_mh::initOppBoard() {
    if (m_oppMiniBoard) {
        m_oppMiniBoard->stopAllActions();
        m_oppMiniBoard->setColor(engine::Color3B(255, 255, 255));
    }
    fillMiniBoard(m_oppMiniBoard, m_oppBoardTiles);
}

void PlayScene_mh::addMultiMyBlockSprite(int floor, int row, int column) {
    addTile(m_myMiniBoard, m_myBoardTiles, floor, row, column);
}

void PlayScene_mh::addOppBlockSprite(int floor, int row, int column) {
    addTile(m_oppMiniBoard, m_oppBoardTiles, floor, row, column);
}

void PlayScene_mh::removeMultiMyBlockSprite(int floor, int row, int column) {
    removeTile(m_myBoardTiles, floor, row, column);
}

void PlayScene_mh::removeOppBlockSprite(int floor, int row, int column) { removeTile(m_oppBoardTiles, floor, row, column); }

void PlayScene_mh::removeMultiMyAllBlock() { removeAll(m_myBoardTiles); }

void PlayScene_mh::removeOppAllBlock() {
    removeAll(m_oppBoardTiles);
    if (m_oppMiniBoard) {
        m_oppMiniBoard->stopAllActions();
        m_oppMiniBoard->setColor(engine::Color3B(255, 255, 255));
    }
}

void PlayScene_mh::removeMultiMypBlock(engine::Node* tile) { removeGiven(m_myBoardTiles, tile); }
void PlayScene_mh::removeOppBlock(engine::Node* tile) { removeGiven(m_oppBoardTiles, tile); }

void PlayScene_mh::reFreshOppBoard() {}
void PlayScene_mh::reFreshMultiMyBoard() {}

// At destruction the tiles go with the tree; only their tags need freeing.
void PlayScene_mh::freeMiniBoardTags() {
    for (std::vector<engine::Node*>* list : {m_myBoardTiles, m_oppBoardTiles}) {
        if (list == nullptr) continue;
        for (engine::Node* tile : *list) freeTag(tile);
        list->clear();
    }
}
