import { createHash } from 'node:crypto';
import { createReadStream, rmdirSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import * as core from '@actions/core';
import * as tc from '@actions/tool-cache';
import releases from './releases.json' with { type: 'json' };

// What brindlecast's packaging wrote in: the release this action belongs to,
// where its releases are published, the archive that each runner's
// RUNNER_OS and RUNNER_ARCH take, and the SHA-256 of every release archive
// this action installs.
const { release, download, platforms, checksums } = releases;

function choosePlatform(version) {
  const { RUNNER_OS: runnerOs, RUNNER_ARCH: runnerArch } = process.env;
  const released = platforms.filter((platform) => `brindlecast-${version}-${platform.archive}` in checksums);
  if (released.length === 0) {
    const known = new Set(Object.keys(checksums).flatMap((name) => platforms
      .filter((platform) => name.endsWith(`-${platform.archive}`))
      .map((platform) => name.slice('brindlecast-'.length, -platform.archive.length - 1))));
    throw new Error(`brindlecast ${version} is not a release this action knows (it knows ${[...known].join(', ')}): ` +
      'a newer release of the action may know it');
  }
  const platform = released.find((platform) => platform.os === runnerOs && platform.arch === runnerArch);
  if (!platform) {
    throw new Error(`brindlecast ${version} has no executable for ${runnerOs} ${runnerArch} ` +
      `(RUNNER_OS, RUNNER_ARCH); it has one for ${released.map((p) => `${p.os} ${p.arch}`).join(', ')}`);
  }
  return platform;
}

function sha256(file) {
  return new Promise((resolve, reject) => {
    const hash = createHash('sha256');
    createReadStream(file).on('error', reject).on('data', (data) => hash.update(data))
      .on('end', () => resolve(hash.digest('hex')));
  });
}

// Downloads the archive and checks it against the SHA-256 that this action
// carries, whatever the mirror serves beside it, before unpacking it.
async function downloadRelease(version, platform, mirror) {
  const name = `brindlecast-${version}-${platform.archive}`;
  const url = `${mirror.replace(/\/+$/, '')}/${name}`;
  let archive;
  try {
    archive = await tc.downloadTool(url);
  } catch (error) {
    throw new Error(`cannot download ${url}: ${error.message}`);
  }
  const actual = await sha256(archive);
  if (actual !== checksums[name]) {
    rmSync(archive);
    throw new Error(`${name} from ${url} has the SHA-256 ${actual}, not ${checksums[name]} as released: ` +
      'installed nothing');
  }
  core.info(`${name}: SHA-256 ${actual}, as released`);
  const unpacked = name.endsWith('.zip') ? await tc.extractZip(archive) : await tc.extractTar(archive);
  rmSync(archive);
  // The archive holds one folder, named as the archive is.
  return join(unpacked, name.replace(/\.(tar\.gz|zip)$/, ''));
}

// Copies the unpacked release into the tool cache, where a later job on this
// runner finds it; a copy that fails leaves nothing there.
async function cache(folder, version, arch) {
  try {
    return await tc.cacheDir(folder, 'brindlecast', version, arch);
  } catch (error) {
    const place = join(process.env.RUNNER_TOOL_CACHE, 'brindlecast', version, arch);
    rmSync(`${place}.complete`, { force: true });
    rmSync(place, { recursive: true, force: true });
    // And the folders made for it, where they hold nothing else.
    for (const made of [dirname(place), dirname(dirname(place))]) {
      try {
        rmdirSync(made);
      } catch {
        break;
      }
    }
    throw new Error(`cannot copy brindlecast ${version} into the tool cache at ${place}: ${error.message}`);
  }
}

async function run() {
  // An empty version, as an unset matrix entry gives, means the action's own
  // release, and a tag's name the release it names.
  const version = (core.getInput('version') || release).replace(/^v(?=\d)/, '');
  const mirror = core.getInput('mirror') || `${download}/v${version}`;
  const platform = choosePlatform(version);
  const arch = platform.arch.toLowerCase();
  let folder = tc.find('brindlecast', version, arch);
  if (folder) {
    core.info(`brindlecast ${version} for ${platform.os} ${platform.arch} is in the tool cache`);
  } else {
    folder = await cache(await downloadRelease(version, platform, mirror), version, arch);
  }
  const executable = join(folder, 'bin', platform.executable);
  core.addPath(join(folder, 'bin'));
  core.setOutput('path', executable);
  core.setOutput('version', version);
  core.info(`brindlecast ${version}: ${executable}`);
}

try {
  await run();
} catch (error) {
  core.setFailed(error.message);
}
