#include "other/gyc_playerteardown.h"

#include <QAudioOutput>
#include <QDebug>
#include <QMediaPlayer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

// Whether object is viewer or lies within it.
bool within(const QObject *object, const QObject *viewer)
{
    for (; object; object = object->parent())
        if (object == viewer)
            return true;
    return false;
}

} // namespace

GYCPlayerTeardown::GYCPlayerTeardown(QObject *parent)
    : QObject(parent)
{
}

GYCPlayerTeardown::~GYCPlayerTeardown()
{
    // Destroying them now would wait for their pipelines here.
    for (Player &taken : m_players) {
        taken.work.reset();
        if (taken.output)
            taken.output->setParent(nullptr);
        if (taken.player)
            taken.player->setParent(nullptr);
    }
}

void GYCPlayerTeardown::takeDownPlayersOf(QObject *viewer)
{
    if (!viewer)
        return;
    const QList<QMediaPlayer *> players = viewer->findChildren<QMediaPlayer *>();
    for (QMediaPlayer *player : players)
        takeDown(player, viewer);
}

void GYCPlayerTeardown::takeDown(QMediaPlayer *player, QObject *viewer)
{
    // Its video output stays in the window (one that leaves it takes its
    // pictures from the player, which waits), and goes after the player
    // (one that goes first takes its pictures from it as well): an output
    // of the viewer that cannot be kept leaves the player with its viewer.
    QObject *outputObject = player->videoOutput();
    auto *output = qobject_cast<QQuickItem *>(outputObject);
    if (outputObject && !within(outputObject, viewer))
        output = nullptr;
    else if (outputObject && (!output || !output->window()))
        return;
    std::vector<GYCMediaSource::Pipeline> pipelines = GYCMediaSource::pipelinesPlaying(player->source().toEncoded());
    if (pipelines.empty())
        return;
    qDebug() << "args: player of" << player->source();

    if (output) {
        output->setVisible(false);
        output->setEnabled(false);
        output->setParentItem(output->window()->contentItem());
        QQmlEngine::setObjectOwnership(output, QQmlEngine::CppOwnership);
        output->setParent(this);
    }
    // (its sound output goes with it)
    if (QAudioOutput *audio = player->audioOutput(); audio && within(audio, viewer) && !within(audio, player)) {
        QQmlEngine::setObjectOwnership(audio, QQmlEngine::CppOwnership);
        audio->setParent(player);
    }
    QQmlEngine::setObjectOwnership(player, QQmlEngine::CppOwnership);
    player->setParent(this);

    m_players.push_back({player, output, std::move(pipelines), std::make_unique<GYCDetachedWork>(this)});
    stopBeside(&m_players.back());
}

void GYCPlayerTeardown::stopBeside(Player *taken)
{
    taken->work->run<bool>(
        [pipelines = taken->pipelines]() {
            for (const GYCMediaSource::Pipeline &pipeline : pipelines)
                GYCMediaSource::stop(pipeline);
            return true;
        },
        [this, taken](const bool &) { destroyWhenStopped(taken); });
}

void GYCPlayerTeardown::destroyWhenStopped(Player *taken)
{
    // The player's own handling of what its pipeline told before it was
    // taken down may have started it again meanwhile.
    for (const GYCMediaSource::Pipeline &pipeline : taken->pipelines) {
        if (!GYCMediaSource::isStopped(pipeline)) {
            stopBeside(taken);
            return;
        }
    }
    // (down: neither waits now)
    delete taken->player;
    delete taken->output;
    const auto it = std::find_if(m_players.begin(), m_players.end(), [taken](const Player &p) { return &p == taken; });
    if (it != m_players.end())
        m_players.erase(it);
}
