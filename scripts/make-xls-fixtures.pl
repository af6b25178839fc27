#!/usr/bin/perl
# Writes the .xls fixtures with formula results and a chart sheet, using
# Spreadsheet::WriteExcel (libspreadsheet-writeexcel-perl), which stores the
# cached result given with each formula. Run from the repository root:
#     scripts/make-xls-fixtures.pl
# The committed files in tests/data/xls/ are the output.
use strict;
use warnings;
use utf8;
use FindBin;
use Spreadsheet::WriteExcel;

my $out = "$FindBin::Bin/../tests/data/xls";

# The module writes a formula's non-Latin string result big-endian while
# flagging it as the little-endian text BIFF8 wants; handing it the text with
# each 16-bit unit byte-swapped makes the stored bytes right.
sub swapped {
    return join '', map { chr(((ord($_) & 0xFF) << 8) | (ord($_) >> 8)) } split //, $_[0];
}

# formulas.xls: the second sheet is active; every kind of cached result.
{
    my $wb = Spreadsheet::WriteExcel->new("$out/formulas.xls") or die "formulas.xls: $!";
    my $first = $wb->add_worksheet('Лист1');
    my $ws = $wb->add_worksheet('Формулы');
    $ws->activate();
    my $date = $wb->add_format(num_format => 'dd.mm.yyyy');
    my $datetime = $wb->add_format(num_format => 'dd/mm/yyyy hh:mm');
    $first->write_string(0, 0, 'не тот лист');
    $ws->write_string(0, 0, 'Формула');
    $ws->write_formula(1, 0, '=2*21', undef, 42);
    $ws->write_formula(1, 1, '="Пет"&"ров"', undef, swapped('Петров'));
    $ws->write_formula(1, 2, '=1=1', undef, 'TRUE');
    $ws->write_formula(1, 3, '=1=2', undef, 'FALSE');
    $ws->write_formula(1, 4, '=1/0', undef, '#DIV/0!');
    $ws->write_formula(1, 5, '=NA()', undef, '#N/A');
    $ws->write_formula(1, 6, '=DATE(2024,1,2)', $date, 45293);
    $ws->write_formula(1, 7, '=DATE(2024,1,2)+0.5', $datetime, 45293.5);
    $ws->write_formula(1, 8, '=1/3', undef, '0.333333333333333');
    $ws->write_formula(1, 9, '="plain"', undef, 'plain');
    $ws->write_number(2, 0, 1);
    $ws->write_formula(2, 1, '="x"', undef, 'x' x 300);
    $wb->close() or die "formulas.xls: $!";
}

# chart-active.xls: the saved active tab is a chart sheet, so the first
# worksheet in tab order is read.
{
    my $wb = Spreadsheet::WriteExcel->new("$out/chart-active.xls") or die "chart-active.xls: $!";
    my $chart = $wb->add_chart(type => 'column');
    my $ws = $wb->add_worksheet('Данные');
    my $other = $wb->add_worksheet('Другой');
    $ws->write_string(0, 0, 'Число');
    $ws->write_number(1, 0, 10);
    $ws->write_number(2, 0, 20);
    $other->write_string(0, 0, 'другой лист');
    $chart->add_series(values => '=Данные!$A$2:$A$3');
    $chart->activate();
    $wb->close() or die "chart-active.xls: $!";
}
