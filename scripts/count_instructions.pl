#!/usr/bin/perl
# Cuts a qemu-arm or qemu-aarch64 instruction trace (-singlestep -d nochain,exec) of the
# instruction probe into per-call counts and prints them as a table.
#   count_instructions.pl TITLE MAP TRACE PROBE READELF
# MAP is what the probe wrote on standard error; TRACE the qemu log; PROBE
# the probe executable (its .plt is read with READELF). Per call, the
# column "library" counts the instructions executed in libzelq_platform.so (its
# PLT stubs included), "whole" everything from the call to the return
# (the program's PLT stub, the library, the C library), "direct" the
# same for the C library call made directly from the program.
use strict;
use warnings;
# AArch64 addresses run past 32 bits, which this 64-bit perl holds.
no warnings 'portable';

my ($title, $map_file, $trace_file, $probe, $readelf) = @ARGV;
die "usage: $0 TITLE MAP TRACE PROBE READELF\n" unless defined $readelf;

my (@library, @program, @regions, $mark, $calls);
open(my $map, '<', $map_file) or die "$map_file: $!\n";
while (<$map>) {
  if (/^map ([0-9a-f]+)-([0-9a-f]+) .*libzelq_platform\.so/) {
    push @library, [hex $1, hex $2];
  } elsif (/^map ([0-9a-f]+)-([0-9a-f]+) /) {
    push @program, [hex $1, hex $2];
  } elsif (/^mark ([0-9a-f]+)/) {
    $mark = hex $1;
  } elsif (/^calls ([0-9]+)$/) {
    $calls = $1;
  } elsif (/^region (\S+) (\S+) (.*)$/) {
    push @regions, {export => $1, kind => $2, what => $3};
  }
}
close $map;
die "$map_file: no mark, call count, library or program range\n"
  unless defined $mark && $calls && @library && @program;

# The program's PLT stubs are part of each call, not of the caller.
my @plt;
open(my $sections, '-|', $readelf, '-SW', $probe) or die "$readelf: $!\n";
while (<$sections>) {
  push @plt, [hex $1, hex($1) + hex($2)] if /\s\.plt\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)/;
}
close $sections;
die "$probe: no .plt section\n" unless @plt;

sub inside {
  my ($pc, @ranges) = @_;
  for my $range (@ranges) {
    return 1 if $pc >= $range->[0] && $pc < $range->[1];
  }
  return 0;
}

# Only the thread that runs the regions is counted: threads that a region
# starts run on CPUs of their own in the trace.
my ($index, $open, $cpu) = (0, 0, undef);
open(my $trace, '<', $trace_file) or die "$trace_file: $!\n";
while (<$trace>) {
  next unless /^Trace (\d+): \S+ \[[0-9a-f]+\/([0-9a-f]+)\//;
  my $pc = hex $2;
  if ($pc == $mark) {
    $cpu = $1 unless defined $cpu;
    next unless $1 == $cpu;
    $open = !$open;
    $index++ unless $open;
    next;
  }
  next unless $open && $1 == $cpu;
  my $region = $regions[$index] or die "more marked regions than the probe announced\n";
  if (inside($pc, @library)) {
    $region->{library}++;
    $region->{whole}++;
  } elsif (!inside($pc, @program) || inside($pc, @plt)) {
    $region->{whole}++;
  }
}
close $trace;
die "the trace holds $index regions, the probe announced " . @regions . "\n" if $index != @regions;

my (%rows, @order);
for my $region (@regions) {
  my $row = $rows{$region->{export}} //= do { push @order, $region->{export}; {} };
  my $per_call = sub { my $n = shift // 0; my $v = $n / $calls; $v == int($v) ? $v : sprintf('%.1f', $v) };
  if ($region->{kind} eq 'zelq') {
    $row->{library} = $per_call->($region->{library});
    $row->{whole} = $per_call->($region->{whole});
    $row->{case} = $region->{what};
  } else {
    $row->{direct} = $per_call->($region->{whole});
    $row->{direct_name} = $region->{what};
  }
}
print "$title: instructions per call ($calls calls each)\n";
printf "%-32s %8s %8s %8s  %s\n", 'export', 'library', 'whole', 'direct', 'case; direct call';
for my $export (@order) {
  my $row = $rows{$export};
  my $case = $row->{case} eq '-' ? '' : $row->{case};
  my $direct_name = $row->{direct_name} // '';
  my $note = join('; ', grep { $_ ne '' } $case, $direct_name);
  printf "%-32s %8s %8s %8s  %s\n", $export, $row->{library}, $row->{whole}, $row->{direct} // '-',
         $note;
}
