# Runs the executable of each named release archive, as a user unpacks it,
# through the calls of tests/archive/cases, as tests/archive/test.sh does on
# Linux and macOS: its exit status, both output streams, the document byte
# for byte against tests/data/placeholder.pdf and every file of its folder.
# CI's Windows jobs run it under Windows PowerShell 5.1 and PowerShell 7, so
# it keeps to what both have; CI here runs it under PowerShell 7 on Linux,
# against the Linux archive. This file is ASCII, as Windows PowerShell reads
# a script without a byte order mark in the system's code page.
#
# Usage: tests/archive/test.ps1 DIST ARCHIVE...
#   DIST     a folder that scripts/dist wrote
#   ARCHIVE  the end of an archive's name, as the platform table's archive
#            column gives it (e.g. Windows-x86_64.zip): the archive is
#            DIST/brindlecast-VERSION-ARCHIVE
# BRINDLECAST_EMULATOR, if set, is the program that runs the executable on a
# system that cannot start it, such as scripts/wine here.
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'
if ($args.Count -lt 2) {
    [Console]::Error.WriteLine('Usage: tests/archive/test.ps1 DIST ARCHIVE...')
    exit 2
}
$root = Split-Path -Parent (Split-Path -Parent $PSScriptRoot)
$dist = $args[0]
$archives = $args[1..($args.Count - 1)]
$utf8 = New-Object Text.UTF8Encoding $false
$document = [IO.File]::ReadAllBytes((Join-Path $root 'tests/data/placeholder.pdf'))
$work = Join-Path ([IO.Path]::GetTempPath()) ('brindlecast-archive.' + [IO.Path]::GetRandomFileName())
$null = New-Item -ItemType Directory -Path $work
$script:failures = 0

function Fail([string] $why) {
    Write-Output "FAILED: $($script:name): $why"
    $script:failures += 1
}

# An argument as the C runtime splits a Windows command line, and .NET's
# ProcessStartInfo.Arguments does on other systems.
function Quote([string] $argument) {
    if ($argument -ne '' -and $argument -notmatch '[\s"]') { return $argument }
    return '"' + ($argument -replace '(\\*)"', '$1$1\"' -replace '(\\+)$', '$1$1') + '"'
}

# Every name under FOLDER, relative to it with "/", one a line, sorted. The
# names are built from each entry's own, since a folder's full name may be
# given long or short (8.3) on Windows.
function Names([string] $folder, [string] $prefix) {
    foreach ($item in @(Get-ChildItem -LiteralPath $folder -Force)) {
        $prefix + $item.Name
        if ($item.PSIsContainer) { Names $item.FullName ($prefix + $item.Name + '/') }
    }
}
function Listing([string] $folder) {
    [string[]] $names = @(Names $folder '')
    [Array]::Sort($names, [StringComparer]::Ordinal)
    return ($names -join "`n")
}

function Same-Bytes([byte[]] $a, [byte[]] $b) {
    return [Convert]::ToBase64String($a) -ceq [Convert]::ToBase64String($b)
}

# Runs one line of the cases file.
function Check([string] $setup, [int] $status, [string] $written, [string] $expected, [string[]] $arguments) {
    $case = Join-Path $work 'case'
    if (Test-Path -LiteralPath $case) { Remove-Item -LiteralPath $case -Recurse -Force }
    $null = New-Item -ItemType Directory -Path $case
    $kind, $file = $setup.Split(' ', 2)
    $kept = $null
    if ($kind -eq 'folder') {
        $null = New-Item -ItemType Directory -Path (Join-Path $case $file)
    } elseif ($kind -eq 'file' -or $kind -eq 'read-only') {
        [IO.File]::WriteAllText((Join-Path $case $file), 'keep')
    } elseif ($kind -eq 'long') {
        [IO.File]::WriteAllText((Join-Path $case $file), 'x' * 5000)
    } elseif ($kind -ne '') {
        throw "test.ps1: no setup $kind in tests/archive/cases"
    }
    if ($kind -ne '' -and $kind -ne 'folder') { $kept = [IO.File]::ReadAllBytes((Join-Path $case $file)) }
    if ($kind -eq 'read-only') {
        (New-Object IO.FileInfo (Join-Path $case $file)).IsReadOnly = $true
        # Root may write it all the same, as may wine run by root.
        try {
            ([IO.File]::Open((Join-Path $case $file), 'Open', 'Write')).Close()
            Write-Output "skipped: $($script:name): this user may write a read-only file"
            return
        } catch [UnauthorizedAccessException] {
        }
    }
    [string[]] $expectedFiles = @((Listing $case).Split("`n") | Where-Object { $_ -ne '' })
    if ($written -ne '' -and $expectedFiles -cnotcontains $written) { $expectedFiles += $written }
    [Array]::Sort($expectedFiles, [StringComparer]::Ordinal)
    $expectedErr = ''
    if ($expected -ne '') { $expectedErr = "$expected`n" }

    $start = New-Object Diagnostics.ProcessStartInfo
    $start.FileName = $script:executable
    $words = @($arguments)
    if ($env:BRINDLECAST_EMULATOR) {
        $start.FileName = $env:BRINDLECAST_EMULATOR
        $words = @($script:executable) + $words
    }
    $start.Arguments = (@($words | ForEach-Object { Quote $_ }) -join ' ')
    $start.WorkingDirectory = $case
    $start.UseShellExecute = $false
    $start.RedirectStandardInput = $true
    $start.RedirectStandardOutput = $true
    $start.RedirectStandardError = $true
    $start.StandardOutputEncoding = $utf8
    $start.StandardErrorEncoding = $utf8
    $process = [Diagnostics.Process]::Start($start)
    $process.StandardInput.Close()
    $out = $process.StandardOutput.ReadToEndAsync()
    $err = $process.StandardError.ReadToEndAsync()
    $process.WaitForExit()

    $before = $script:failures
    if ($process.ExitCode -ne $status) { Fail "exit status $($process.ExitCode), not $status" }
    if ($out.Result -cne '') { Fail "printed on standard output: $($out.Result)" }
    if ($err.Result -cne $expectedErr) { Fail "printed on standard error `"$($err.Result.TrimEnd("`n"))`", not `"$expected`"" }
    $files = Listing $case
    if ($files -cne ($expectedFiles -join "`n")) {
        Fail "the folder holds $($files.Split("`n") -join ' '), not $($expectedFiles -join ' ')"
    }
    if ($written -ne '') {
        $path = Join-Path $case $written
        if (-not (Test-Path -LiteralPath $path -PathType Leaf)) {
            Fail "$written was not written"
        } elseif (-not (Same-Bytes ([IO.File]::ReadAllBytes($path)) $document)) {
            Fail "$written is not tests/data/placeholder.pdf byte for byte"
        }
    }
    if ($null -ne $kept -and $file -cne $written -and -not (Same-Bytes ([IO.File]::ReadAllBytes((Join-Path $case $file))) $kept)) {
        Fail "$file was changed"
    }
    if ($before -eq $script:failures) { Write-Output "ok: $($script:name)" }
}

try {
    foreach ($archive in $archives) {
        $found = @(Get-ChildItem -LiteralPath $dist -File | Where-Object { $_.Name -clike "brindlecast-*-$archive" })
        if ($found.Count -ne 1) { throw "test.ps1: $dist holds $($found.Count) files brindlecast-*-$archive, not one" }
        $unpacked = Join-Path $work 'unpacked'
        if (Test-Path -LiteralPath $unpacked) { Remove-Item -LiteralPath $unpacked -Recurse -Force }
        $null = New-Item -ItemType Directory -Path $unpacked
        if ($archive -like '*.zip') {
            Expand-Archive -LiteralPath $found[0].FullName -DestinationPath $unpacked
        } else {
            tar -xzf $found[0].FullName -C $unpacked
            if ($LASTEXITCODE -ne 0) { throw "test.ps1: tar could not unpack $($found[0].Name)" }
        }
        $windows = $archive -clike 'Windows-*'
        $program = 'brindlecast'
        if ($windows) { $program = 'brindlecast.exe' }
        $script:executable = @(Get-ChildItem -Path (Join-Path $unpacked "*/bin/$program") -File | ForEach-Object { $_.FullName })
        if ($script:executable.Count -ne 1) { throw "test.ps1: $($found[0].Name) holds no bin/$program in its folder" }
        $script:executable = $script:executable[0]
        Write-Output "== $($found[0].Name), its bin/$program, on $([Environment]::OSVersion.VersionString), PowerShell $($PSVersionTable.PSVersion)"
        foreach ($line in (Get-Content -Encoding UTF8 -LiteralPath (Join-Path $root 'tests/archive/cases'))) {
            if ($line -eq '' -or $line.StartsWith('#')) { continue }
            $fields = $line.Split('|')
            $script:name = $fields[0]
            $expected = $fields[4]
            if ($windows -and $fields[5] -eq '-') {
                Write-Output "skipped: $($script:name): Windows reports another error"
                continue
            }
            if ($windows -and $fields[5] -ne '') { $expected = $fields[5] }
            $arguments = @()
            if ($fields.Count -gt 6) { $arguments = $fields[6..($fields.Count - 1)] }
            Check $fields[1] ([int] $fields[2]) $fields[3] $expected $arguments
        }
    }
} finally {
    Get-ChildItem -LiteralPath $work -Recurse -Force -File | ForEach-Object { $_.IsReadOnly = $false }
    Remove-Item -LiteralPath $work -Recurse -Force
}
if ($script:failures -ne 0) {
    [Console]::Error.WriteLine('test.ps1: the executable failed the checks above')
    exit 1
}
Write-Output 'test.ps1: each executable passed every case'
