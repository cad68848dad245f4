import { createHash, randomUUID } from 'node:crypto';
import {
  accessSync, constants, createReadStream, createWriteStream, existsSync, mkdirSync, rmdirSync, rmSync, statfsSync,
} from 'node:fs';
import { dirname, join } from 'node:path';
import { pipeline } from 'node:stream/promises';
import * as core from '@actions/core';
import { HttpClient } from '@actions/http-client';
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

// A mirror that connects and then sends nothing, or stops halfway, must fail
// the step in about a minute: an attempt gives up after 15 s without a byte
// or 60 s in all, and the action tries three times, 2 s apart.
const idleSeconds = 15;
const attemptSeconds = 60;
const attempts = 3;
const pauseSeconds = 2;

// What a failed file operation in FOLDER means, in words: Node names a full
// disk by its code alone, and GNU tar's "Wrote only 1024 of 7712 bytes" by
// nothing at all.
function plainly(error, folder) {
  switch (error.code) {
    case 'ENOSPC':
    case 'EDQUOT':
      return 'the disk is full';
    case 'EROFS':
      return 'the file system is read-only';
    case 'EACCES':
    case 'EPERM':
      return 'this user may not write there';
    default:
      try {
        if (statfsSync(folder).bavail === 0) {
          return 'the disk is full';
        }
      } catch {
        // The error itself says more.
      }
      return error.message;
  }
}

// Node's recursive mkdir reports a read-only file system as ENOENT, so the
// nearest folder that is there is asked whether it may be written.
function checkWritable(place) {
  let folder = place;
  while (!existsSync(folder) && dirname(folder) !== folder) {
    folder = dirname(folder);
  }
  accessSync(folder, constants.W_OK);
}

// Whether another attempt may succeed where this one failed: after a
// timeout, a dropped connection or a server's passing error, not after an
// answer such as 404.
function passing(error) {
  return !error.saving && (!error.status || error.status >= 500 || error.status === 408 || error.status === 429);
}

// One attempt at downloading URL into FILE, through the runner's proxy
// when it has one.
function attempt(url, file) {
  return new Promise((resolve, reject) => {
    let message;
    let idle;
    const give = (error) => {
      clearTimeout(idle);
      clearTimeout(whole);
      message?.destroy();
      reject(error);
    };
    const wait = () => {
      clearTimeout(idle);
      idle = setTimeout(() => give(new Error(`the mirror sent nothing for ${idleSeconds} s`)), idleSeconds * 1000);
    };
    const whole = setTimeout(() => give(new Error(`the download took longer than ${attemptSeconds} s`)),
      attemptSeconds * 1000);
    wait();
    new HttpClient('setup-brindlecast', [], { allowRetries: false }).get(url).then((response) => {
      message = response.message;
      if (message.statusCode !== 200) {
        const error = new Error(`HTTP ${message.statusCode} ${message.statusMessage ?? ''}`.trim());
        error.status = message.statusCode;
        give(error);
        return;
      }
      wait();
      message.on('data', wait);
      // An error of the file's, not the mirror's, which no attempt mends.
      const saved = createWriteStream(file).once('error', (error) => Object.assign(error, { saving: true }));
      pipeline(message, saved).then(() => {
        clearTimeout(idle);
        clearTimeout(whole);
        resolve();
      }, give);
    }, give);
  });
}

// Downloads URL into a new file of the runner's temporary folder, and gives
// its path.
async function fetchArchive(url) {
  const file = join(process.env.RUNNER_TEMP, randomUUID());
  for (let tried = 1; ; tried++) {
    try {
      await attempt(url, file);
      return file;
    } catch (error) {
      rmSync(file, { force: true });
      if (tried === attempts || !passing(error)) {
        if (tried > 1) {
          error.message += ` (tried ${tried} times)`;
        }
        throw error;
      }
      core.info(`${url}: ${error.message}; trying again`);
      await new Promise((resolve) => setTimeout(resolve, pauseSeconds * 1000));
    }
  }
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
  const temp = process.env.RUNNER_TEMP;
  try {
    checkWritable(temp);
    mkdirSync(temp, { recursive: true });
  } catch (error) {
    throw new Error(`cannot write in the runner's temporary folder ${temp}: ${plainly(error, temp)}`);
  }
  let archive;
  try {
    archive = await fetchArchive(url);
  } catch (error) {
    if (error.saving) {
      throw new Error(`cannot save ${url} in ${temp}: ${plainly(error, temp)}`);
    }
    throw new Error(`cannot download ${url}: ${error.message}`);
  }
  const actual = await sha256(archive);
  if (actual !== checksums[name]) {
    rmSync(archive);
    throw new Error(`${name} from ${url} has the SHA-256 ${actual}, not ${checksums[name]} as released: ` +
      'installed nothing');
  }
  core.info(`${name}: SHA-256 ${actual}, as released`);
  let unpacked;
  try {
    unpacked = name.endsWith('.zip') ? await tc.extractZip(archive) : await tc.extractTar(archive);
  } catch (error) {
    throw new Error(`cannot unpack ${name} in ${temp}: ${plainly(error, temp)}`);
  } finally {
    rmSync(archive);
  }
  // The archive holds one folder, named as the archive is.
  return join(unpacked, name.replace(/\.(tar\.gz|zip)$/, ''));
}

// Copies the unpacked release into the tool cache, where a later job on this
// runner finds it; a copy that fails leaves nothing there.
async function cache(folder, version, arch) {
  try {
    checkWritable(process.env.RUNNER_TOOL_CACHE);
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
    throw new Error(`cannot copy brindlecast ${version} into the tool cache at ${place}: ` +
      plainly(error, process.env.RUNNER_TOOL_CACHE));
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
// A download given up on may leave its socket open, which would keep Node
// running until the job's own timeout: the step ends here, with the status
// that setFailed set.
process.exit();
